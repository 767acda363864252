"""The city of the "gameplay" scene: ground, streets, buildings, mountains, the two
environment dressings, parked and moving traffic, the toll plazas, the railway with its
crossing, the aircraft, rumble strips and the parking lot.

The roots are the objects the level controller and the road behaviours refer to by path:
floor_cube, roads, city, mountains, m_env, new_env, car2, motor_cars, motor_cars2, trafic,
parking_m, and road_toll (plaza1..plaza9, each with the "barrier" the toll behaviour opens,
and the plazas' sounds). The railway crossing, the aircraft and level 1's rumble strips are
hand-made in gameplay_road.json; this file adds the tunnel mouths at the railway's ends and
the rumble strips in front of the other plazas."""

import math
import random
import zlib

from . import world as W
from .geometry import V, Path, from_yaw
from .scene import obj, mesh, model, box_collider, solid_box
from . import facades as F

ROAD_THICK = 0.3
BLOCKS = F.Blocks()   # the buildings' faces, one model per block


def _y_road(thick=ROAD_THICK):
    return W.ROAD_TOP - thick / 2


def floor_cube():
    return solid_box("floor_cube", (0, -0.5, 300), (3600, 1, 3600), "city_grass")


# ---- streets

def _street(a, b):
    return _street_between(f"{a}-{b}", W.Frame(a, b))


def _street_between(name, f):
    inner = f.length - 2 * W.ROAD_HALF
    mid = f.length / 2
    c = f.at(mid)
    kids = [solid_box("surface", (0, _y_road(), 0), (2 * W.ROAD_HALF, ROAD_THICK, inner),
                      "city_asphalt", shadows=False),
            obj("centre", pos=(0, W.ROAD_TOP + 0.005, 0), scale=(0.35, 0.01, inner),
                components=[mesh("city_line_yellow", shadows=False)])]
    n = int(inner // 12)
    for side, lat in (("l", -W.ROAD_HALF / 2), ("r", W.ROAD_HALF / 2)):
        for i in range(n):
            s = -inner / 2 + 6 + i * 12
            kids.append(obj(f"dash_{side}{i}", pos=(lat, W.ROAD_TOP + 0.005, s),
                            scale=(0.15, 0.01, 4), components=[mesh("city_line_white", shadows=False)]))
    for side, sign in (("l", -1), ("r", 1)):
        lat = sign * (W.ROAD_HALF + W.SIDEWALK / 2)
        kids.append(obj(f"walk_{side}", pos=(lat, 0.06, 0), scale=(W.SIDEWALK, 0.12, inner),
                        components=[mesh("city_sidewalk", shadows=False)]))
    return obj(name, pos=(c.x, 0, c.z), rot=(0, f.yaw, 0), children=kids)


def _junction(name, p):
    kids = [solid_box("surface", (0, _y_road(), 0), (2 * W.ROAD_HALF, ROAD_THICK, 2 * W.ROAD_HALF),
                      "city_asphalt_square", shadows=False)]
    # Zebra crossings on the four sides.
    for k, yaw in enumerate((0, 90, 180, 270)):
        d = from_yaw(yaw)
        for i in range(5):
            lat = -W.ROAD_HALF + 1.6 * i + 1.2
            q = d * (W.ROAD_HALF + 2.0) + d.right() * lat
            kids.append(obj(f"zebra{k}{i}", pos=(q.x, W.ROAD_TOP + 0.005, q.z), rot=(0, yaw, 0),
                            scale=(0.8, 0.01, 3), components=[mesh("city_line_white", shadows=False)]))
    return obj(name, pos=(p.x, 0, p.z), children=kids)


class _Span:
    """A street between two points that are not both junctions (the lot street)."""

    def __init__(self, start, end):
        self.start, self.end = start, end
        self.length = (end - start).length()
        self.dir = (end - start).norm()
        self.right = self.dir.right()
        self.yaw = self.dir.yaw()

    def at(self, along, across=0.0):
        return self.start + self.dir * along + self.right * across


def roads():
    kids = [_junction(f"j_{n}", p) for n, p in W.JUNCTIONS.items()]
    kids += [_street(a, b) for a, b in W.STREETS]
    # The lot street: from the lot's gate (where its surface begins) to D1.
    start, end = W.LOT_STREET
    kids.append(_street_between("lot-D1", _Span(start - V(0, W.ROAD_HALF), end)))
    return obj("roads", children=kids)


# ---- buildings

FACADES = [f"city_facade{i}" for i in range(1, 9)]
PARK_BLOCKS = {"C1", "E3"}


def _blocks():
    """Blocks of the grid by their south-west junction: (name, x0, z0, x1, z1)."""
    out = []
    for ci in range(len(W.COLUMNS) - 1):
        for r in range(1, W.ROWS):
            sw = W.JUNCTIONS[f"{W.COLUMNS[ci]}{r}"]
            out.append((f"{W.COLUMNS[ci]}{r}", sw.x + W.SETBACK, sw.z + W.SETBACK,
                        sw.x + W.SPACING - W.SETBACK, sw.z + W.SPACING - W.SETBACK))
    return out


def _frontage(rng, length):
    """Widths of the lots along a frontage, with the gaps between them."""
    lots, pos = [], 0.0
    while length - pos > 14:
        w = min(rng.uniform(18, 38), length - pos)
        lots.append((pos, w))
        pos += w + rng.uniform(3, 7)
    return lots


def _building(name, rng, cx, cz, sx, sz, tall, faces, block):
    """A building's collider; its faces go into the block's model."""
    h = round(rng.uniform(10, 22) + tall * rng.uniform(0, 45), 1)
    fac = rng.choice(FACADES)
    F.add_building(faces, F.detail_rng(f"{block}/{name}"), cx, cz, sx, sz, h, FACADES.index(fac), tall)
    return obj(name, pos=(cx, h / 2, cz), scale=(sx, h, sz), components=[box_collider()])


def city():
    rng = random.Random(1955)
    zones = W.keep_clear_zones()
    centre = W.JUNCTIONS["D3"]
    kids = []
    for name, x0, z0, x1, z1 in _blocks():
        if name in PARK_BLOCKS:
            continue
        tall = max(0.0, 1 - (V((x0 + x1) / 2, (z0 + z1) / 2) - centre).length() / 450)
        depth_max = 26.0
        members = []
        faces = BLOCKS.mesh(name)
        # South and north rows run the block's full width; west and east rows fill between.
        for side in ("s", "n", "w", "e"):
            if side in "sn":
                length = x1 - x0
            else:
                length = (z1 - z0) - 2 * (depth_max + 4)
            for i, (pos, w) in enumerate(_frontage(rng, length)):
                d = rng.uniform(14, depth_max)
                if side == "s":
                    cx, cz, sx, sz = x0 + pos + w / 2, z0 + d / 2, w, d
                elif side == "n":
                    cx, cz, sx, sz = x0 + pos + w / 2, z1 - d / 2, w, d
                elif side == "w":
                    cx, cz, sx, sz = x0 + d / 2, z0 + depth_max + 4 + pos + w / 2, d, w
                else:
                    cx, cz, sx, sz = x1 - d / 2, z0 + depth_max + 4 + pos + w / 2, d, w
                corners = [V(cx - sx / 2, cz - sz / 2), V(cx + sx / 2, cz + sz / 2)]
                if any(W.in_zones(p, zones, 2) for p in corners):
                    continue
                members.append(_building(f"{side}{i}", rng, cx, cz, sx, sz, tall, faces, name))
        members.append(obj("faces", components=[model(f"city_block_{name}", "city_facades")]))
        kids.append(obj(f"block_{name}", children=members))
    # The tunnel mouths at the railway's ends: hills the track runs into.
    hills = []
    for k, x in enumerate((-W.RAIL_HALF - 14, W.RAIL_HALF + 14)):
        hills.append(obj(f"hill{k}", pos=(x, 0, W.RAIL_Z), scale=(38, 34, 60),
                         components=[mesh("city_mountain", shape="sphere")],
                         children=[obj("mouth", pos=(-0.5 if x < 0 else 0.5, 0.07, 0), scale=(0.1, 0.18, 0.12),
                                       components=[mesh("city_tunnel", shadows=False)])]))
    kids.append(obj("tunnels", children=hills))
    return obj("city", children=kids)


# ---- mountains

def mountains():
    """A backdrop to the east, north and west, within the level cameras' 1000 m; the lot and
    the sea lie south."""
    rng = random.Random(77)
    kids = []
    centre = V(0, 480)
    n = 26
    for i in range(n):
        a = math.radians(-15 + 210 * i / (n - 1) + rng.uniform(-2, 2))
        r = rng.uniform(1150, 1350)
        p = centre + V(math.cos(a), math.sin(a)) * r
        w = rng.uniform(420, 700)
        h = rng.uniform(220, 420)
        cap = obj("snow", pos=(0, 0.38, 0), scale=(0.42, 0.26, 0.42),
                  components=[mesh("city_snow", shape="sphere", shadows=False)])
        kids.append(obj(f"m{i}", pos=(p.x, 0, p.z), scale=(w, h * 2, w * rng.uniform(0.7, 1.2)),
                        components=[mesh("city_mountain", shape="sphere", shadows=False)],
                        children=[cap] if h > 320 else None))
    return obj("mountains", children=kids)


# ---- dressings

def _sidewalk_spots(step, phase, lateral):
    """Points along every street's sidewalks, away from junctions and the keep-clear zones."""
    zones = W.keep_clear_zones()
    for a, b in W.STREETS:
        f = W.Frame(a, b)
        if W.plaza_on(a, b) == 4:
            continue
        s = 24 + phase
        while s < f.length - 24:
            for sign in (-1, 1):
                p = f.at(s, sign * lateral)
                if not W.in_zones(p, zones, 3):
                    yield f"{a}-{b}", s, sign, p
            s += step


# The props' models: trunks and crowns of about 3 m and 6.5 m (the conifer 8 m) before the
# tree's scale; the lamp's lens stands LAMP_REACH out along its arm, LAMP_HEIGHT up.
TREE_TRUNK = 3.0
LAMP_REACH, LAMP_HEIGHT = 1.6, 7.0


def _tree(name, p, crown_material, rng, conifer=False):
    h = rng.uniform(2.6, 3.4)
    kind = "conifer" if conifer else "broadleaf"
    k = h / TREE_TRUNK
    # Turned by its name, not by `rng`, so the places the city draws from it stay as they are.
    yaw = zlib.crc32(name.encode()) % 360
    trunk = obj(f"{name}_trunk", pos=(p.x, 0, p.z), rot=(0, yaw, 0), scale=(k, k, k),
                components=[model(f"tree_{kind}_trunk", "city_trunk")])
    crown = obj(f"{name}_crown", pos=(p.x, 0, p.z), rot=(0, yaw, 0), scale=(k, k, k),
                components=[model(f"tree_{kind}_crown", crown_material)])
    return [trunk, crown]


def _lamp(name, p, head_material, toward):
    """A lamp post at p whose arm reaches towards the point `toward` (the road)."""
    d = (toward - p).norm()
    yaw = d.yaw()
    post = obj(f"{name}_post", pos=(p.x, 0, p.z), rot=(0, yaw, 0),
               components=[model("street_lamp", "vehicle_trim")])
    at = p + d * LAMP_REACH
    head = obj(f"{name}_head", pos=(at.x, LAMP_HEIGHT, at.z), rot=(0, yaw, 0),
               components=[model("street_lamp_lens", head_material, shadows=False)])
    if head_material == "city_lamp_on":
        # The pool of light on the road under the lamp, by night.
        head["components"].append({"type": "Light", "kind": "point", "color": [1, 0.82, 0.55, 1],
                                   "intensity": 1.4, "range": 16, "at_night": True})
    return [post, head]


def m_env():
    rng = random.Random(5)
    trees, lamps, parks = [], [], []
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(30, 0, W.ROAD_HALF + 3.0)):
        trees += _tree(f"t{i}", p, "city_leaves", rng)
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(45, 15, W.ROAD_HALF + 0.6)):
        f = W.Frame(*street.split("-"))
        lamps += _lamp(f"l{i}", p, "city_lamp_off", f.at(s, 0))
    for name in sorted(PARK_BLOCKS):
        sw = W.JUNCTIONS[name]
        x0, z0 = sw.x + W.SETBACK + 6, sw.z + W.SETBACK + 6
        size = W.SPACING - 2 * W.SETBACK - 12
        for i in range(36):
            p = V(x0 + rng.uniform(0, size), z0 + rng.uniform(0, size))
            parks += _tree(f"{name}_{i}", p, "city_leaves", rng)
        parks.append(obj(f"{name}_lawn", pos=(x0 + size / 2, 0.015, z0 + size / 2),
                         scale=(size + 10, 0.03, size + 10),
                         components=[mesh("city_lawn", shadows=False)]))
    return obj("m_env", children=[obj("trees", children=trees), obj("lamps", children=lamps),
                                  obj("parks", children=parks)])


def new_env():
    rng = random.Random(6)
    trees, lamps = [], []
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(36, 18, W.ROAD_HALF + 3.0)):
        trees += _tree(f"t{i}", p, rng.choice(["city_leaves_autumn", "city_leaves_dark"]), rng,
                       conifer=i % 3 == 0)
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(45, 15, W.ROAD_HALF + 0.6)):
        f = W.Frame(*street.split("-"))
        lamps += _lamp(f"l{i}", p, "city_lamp_on", f.at(s, 0))
    return obj("new_env", active=False, children=[obj("trees", children=trees),
                                                    obj("lamps", children=lamps)])


# ---- cars

CAR_PAINTS = [f"city_car{i}" for i in range(1, 7)]


CAR_KINDS = ["hatch", "saloon", "van", "hatch", "saloon", "taxi"]
_cars_made = [0]


def _car_parts(rng, paint=None):
    """A car's paint and trim models. The kind comes from a count, not from `rng`, so the
    places the city draws from it stay as they are."""
    paint = paint or rng.choice(CAR_PAINTS)
    kind = CAR_KINDS[_cars_made[0] % len(CAR_KINDS)]
    _cars_made[0] += 1
    if kind == "taxi":
        paint = "city_car4"
    return [obj("body", components=[model(f"car_{kind}_paint", paint)]),
            obj("trim", components=[model(f"car_{kind}_trim", "vehicle_trim")])]


PARKED_STREETS = ["B1-C1", "B3-C3", "C4-D4", "E5-F5", "F4-F5", "C1-D1", "B5-C5", "E4-E5",
                  "D1-E1", "D4-D5"]


def car2():
    rng = random.Random(8)
    zones = W.keep_clear_zones()
    cars = []
    for street in PARKED_STREETS:
        a, b = street.split("-")
        f = W.Frame(a, b)
        for sign in (-1, 1):
            s = 40 + rng.uniform(0, 20)
            while s < f.length - 40:
                group = rng.randint(2, 4)
                for _ in range(group):
                    if s > f.length - 40:
                        break
                    p = f.at(s, sign * (W.ROAD_HALF + 1.2))
                    if not W.in_zones(p, zones, 4):
                        cars.append(obj(f"c{len(cars)}", pos=(p.x, W.ROAD_TOP, p.z),
                                        rot=(0, (f.yaw + (180 if sign < 0 else 0)) % 360, 0),
                                        components=[box_collider(size=(1.8, 1.5, 4.2), center=(0, 0.75, 0))],
                                        children=_car_parts(rng)))
                    s += 6.5
                s += rng.uniform(25, 50)
    return obj("car2", children=cars)


def block_loop(block, lane, corner_radius, step=12.0):
    """Waypoints of a clockwise loop around a block in the lane `lane` metres right of the
    centre lines: the block lies on the driver's right, and every turn is a right turn."""
    sw = W.JUNCTIONS[block]
    x0, z0 = sw.x, sw.z
    x1, z1 = x0 + W.SPACING, z0 + W.SPACING
    corners = [V(x0 + lane, z0 + lane), V(x0 + lane, z1 - lane), V(x1 - lane, z1 - lane),
               V(x1 - lane, z0 + lane)]
    return _closed_loop(corners, corner_radius, step)


def _closed_loop(corners, radius, step):
    """Points and headings round a closed loop through `corners`, each corner rounded."""
    start = (corners[0] + corners[1]) * 0.5
    path = Path([start] + corners[1:] + [corners[0], start], [0] + [radius] * len(corners) + [0])
    out = []
    for s in path.sample(step, 3.0)[:-1]:
        p, d, _ = path.at(s)
        out.append((p, d))
    return out


def _waypoints(prefix, loop):
    return [obj(f"{prefix}{i}", pos=(p.x, W.ROAD_TOP, p.z), rot=(0, d.yaw(), 0))
            for i, (p, d) in enumerate(loop)]


# The horn a halted vehicle sounds at the bus (traffic_halts.h), heard from where it stands.
CAR_HORN = {"type": "AudioSource", "clip": "car_horn", "volume": 0.8, "spatial": True,
            "min_distance": 6}


def _mover(name, root_path, kind, loop_path, loop, start_index, speed, parts, sensor_length=4.0,
           bike=False):
    """A traffic vehicle on a loop: kinematic body, a follower, the sensing volume ahead
    with its halt behaviour, and a "backcube" at its back for the vehicle behind."""
    p, d = loop[start_index]
    waypoint_count = len(loop)
    me = f"{root_path}/{name}"
    wps = [f"{loop_path}/w{(start_index + i) % waypoint_count}" for i in range(waypoint_count)]
    half_len = 1.0 if bike else 2.1
    width = 0.8 if bike else 1.8
    if kind == "waypoint":
        follower = {"type": "WaypointFollower", "waypoints": wps, "speed": speed, "acceleration": 3,
                    "angular_speed": 100, "arrive_distance": 2.5, "loop": True}
        stop = {"type": "traficstop", "stp": me}
    else:
        follower = {"type": "SplineFollower", "waypoints": wps, "speed": speed, "closed": True,
                    "orient": True}
        stop = {"type": "splinstop", "stp": me}
    kids = list(parts) + [
        obj("sensor", pos=(0, 0.9, half_len + 0.4 + sensor_length / 2),
            components=[box_collider(size=(width - 0.2, 1.0, sensor_length), trigger=True), stop,
                        CAR_HORN]),
        obj("back", pos=(0, 0.9, -half_len + 0.1), tag="backcube",
            components=[box_collider(size=(width - 0.2, 0.8, 0.2))]),
    ]
    return obj(name, pos=(p.x, W.ROAD_TOP, p.z), rot=(0, d.yaw(), 0),
               components=[{"type": "RigidBody", "mass": 200 if bike else 1200, "is_kinematic": True,
                            "use_gravity": False},
                           box_collider(size=(width, 1.4, 2 * half_len), center=(0, 0.75, 0)),
                           follower],
               children=kids)


def _bike_parts(rng):
    paint = rng.choice(CAR_PAINTS)
    return [obj("frame", components=[model("motorbike_paint", paint)]),
            obj("rider", components=[model("motorbike_trim", "vehicle_trim")])]


# The traffic loops: (name, kind, waypoints, vehicles, speed). Block loops run in the outer
# lane; the avenue loop shares the bus's lane round four blocks.
TRAFFIC = [
    ("B3", "waypoint", lambda: block_loop("B3", W.OUTER_LANE, 6), 3, 8.0),
    ("C4", "spline", lambda: block_loop("C4", W.OUTER_LANE, 6), 3, 7.5),
    ("E4", "waypoint", lambda: block_loop("E4", W.OUTER_LANE, 6), 3, 8.0),
]


def _traffic_group(root, loops, bike=False, seed=3):
    rng = random.Random(seed)
    routes, movers = [], []
    for name, kind, make, count, speed in loops:
        loop = make()
        loop_path = f"{root}/routes/{name}"
        routes.append(obj(name, children=_waypoints("w", loop)))
        for k in range(count):
            start = (k * len(loop)) // count
            parts = _bike_parts(rng) if bike else _car_parts(rng)
            movers.append(_mover(f"{name}_{k}", root, kind, loop_path, loop, start, speed, parts,
                                 sensor_length=3.0 if bike else 4.0, bike=bike))
    return [obj("routes", children=routes)] + movers


def trafic(handmade):
    """The moving traffic: level 1's hand-made cars round the cross streets, and loops round
    three blocks."""
    return obj("trafic", children=handmade + _traffic_group("trafic", TRAFFIC))


def motor_cars():
    loops = [("D4", "spline", lambda: block_loop("D4", W.OUTER_LANE, 5), 4, 9.0)]
    return obj("motor_cars", active=False, children=_traffic_group("motor_cars", loops, bike=True, seed=11))


def motor_cars2():
    loops = [("E4", "spline", lambda: block_loop("E4", W.OUTER_LANE, 5), 3, 9.0)]
    return obj("motor_cars2", active=False, children=_traffic_group("motor_cars2", loops, bike=True, seed=12))


# ---- toll plazas

def _plaza(barrier):
    """road_toll/plazaN after the hand-made plaza 4: booths either side of the street, a roof,
    and the "barrier" (with the animator the toll behaviour enables) pivoting on the left and
    lifting its arm from across the whole street."""
    f, along = W.plaza_place(barrier)
    p = f.at(along)
    h = W.PLAZA_HALF_WIDTH
    barrier_obj = obj("barrier", pos=(-h + 0.7, 1.1, 0),
                      components=[{"type": "Animator", "clip": "toll_barrier_up", "enabled": False}],
                      children=[obj("arm", pos=(h - 0.6, 0, 0), scale=(2 * h - 1.2, 0.2, 0.2),
                                    components=[mesh("barrier_stripes")])])
    return obj(f"plaza{barrier}", pos=(p.x, 0, p.z), rot=(0, f.yaw, 0),
               children=[obj("booth_left", pos=(-h, 1.5, 0), scale=(1.2, 3, 3), components=[mesh("booth")]),
                         obj("booth_right", pos=(h, 1.5, 0), scale=(1.2, 3, 3), components=[mesh("booth")]),
                         obj("roof", pos=(0, 4.4, 0), scale=(2 * h + 1.4, 0.3, 4), components=[mesh("booth")]),
                         barrier_obj])


def road_toll(handmade):
    kids = {o["name"]: o for o in handmade}
    for barrier in W.PLAZAS:
        if f"plaza{barrier}" not in kids:
            kids[f"plaza{barrier}"] = _plaza(barrier)
    order = [f"plaza{b}" for b in sorted(W.PLAZAS)] + sorted(k for k in kids if not k.startswith("plaza"))
    return obj("road_toll", children=[kids[k] for k in order])


# ---- rumble strips in front of the plazas (level 1's are hand-made)

def rumble():
    kids = []
    for barrier in W.PLAZAS:
        if barrier == 4:
            continue
        f, along = W.plaza_place(barrier)
        for i in range(3):
            p = f.at(along - 25 + 4 * i, W.ROAD_HALF / 2)
            kids.append(obj(f"p{barrier}_{i}", tag="rock", pos=(p.x, 0.25, p.z), rot=(0, f.yaw, 0),
                            components=[box_collider(size=(W.ROAD_HALF - 0.6, 1.0, 0.6), trigger=True)],
                            children=[obj("paint", pos=(0, -0.23, 0), scale=(W.ROAD_HALF - 0.6, 0.02, 0.6),
                                          components=[mesh("rumble_paint", shadows=False)])]))
    return obj("rumble", children=kids)


# ---- the parking lot

def lot_point(x, z):
    return W.LOT_CENTRE + V(x, z)


def parking_m(handmade):
    """The parking lot, shown in the parking mode only; its surface wears floor_mat, whose
    texture the level sets. Parking level 1's bay row is hand-made."""
    c, h = W.LOT_CENTRE, W.LOT_HALF
    kids = [solid_box("surface", (c.x, _y_road(), c.z), (2 * h, ROAD_THICK, 2 * h), "floor_mat",
                      shadows=False)]
    gate = 10.0
    for i, (dx, dz, sx, sz) in enumerate(((0, -h, 2 * h, 0.6), (-h, 0, 0.6, 2 * h), (h, 0, 0.6, 2 * h),
                                          (-(h + gate) / 2, h, h - gate, 0.6), ((h + gate) / 2, h, h - gate, 0.6))):
        kids.append(obj(f"fence{i}", pos=(c.x + dx, 0.6, c.z + dz), scale=(sx, 1.2, sz),
                        components=[mesh("city_fence")]))
    rng = random.Random(4)
    for i in range(12):
        a = 2 * math.pi * (i + 0.5) / 12
        p = c + V(math.cos(a), math.sin(a)) * (h + 8)
        kids += _lamp(f"lamp{i}", p, "city_lamp_on", c)
        kids += _tree(f"tree{i}", c + V(math.cos(a + 0.26), math.sin(a + 0.26)) * (h + 12), "city_leaves", rng)
    return obj("parking_m", children=handmade + kids)


def street_furniture():
    """Benches, bins and bollards along the sidewalks, in every level."""
    kids = []
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(55, 8, W.ROAD_HALF + W.SIDEWALK - 1.0)):
        f = W.Frame(*street.split("-"))
        yaw = (f.yaw + (90 if sign > 0 else -90)) % 360
        kind = ("street_bench", "street_bin", "street_bollard")[i % 3]
        kids.append(obj(f"f{i}", pos=(p.x, 0.12, p.z), rot=(0, yaw, 0),
                        components=[model(kind, "vehicle_trim")]))
    return obj("street_furniture", children=kids)


def build(handmade):
    # Level 1's hand-made traffic comes first: scripts count behaviours in scene order.
    _cars_made[0] = 0
    return [floor_cube(), roads(), city(), mountains(), m_env(), new_env(), car2(),
            trafic(handmade["trafic"]), motor_cars(), motor_cars2(), road_toll(handmade["road_toll"]),
            rumble(), parking_m(handmade["parking_m"]), street_furniture()]
