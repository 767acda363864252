"""The city of the "gameplay" scene: ground, streets, buildings, mountains, the two
environment dressings, parked and moving traffic, the toll plazas, the railway with its
crossing, the aircraft, rumble strips and the parking lot.

The roots are the objects the level controller and the road behaviours refer to by path:
floor_cube, roads, city, mountains, m_env, new_env, car2, motor_cars, motor_cars2, trafic,
toll_plazas, railway, aircraft, rumble, parking_lot, relocation."""

import math
import random

from . import world as W
from .geometry import V, Path, from_yaw
from .scene import obj, mesh, box_collider, solid_box, volume

ROAD_THICK = 0.3


def _y_road(thick=ROAD_THICK):
    return W.ROAD_TOP - thick / 2


def floor_cube():
    return solid_box("floor_cube", (450, -0.5, 300), (4200, 1, 4200), "city_grass")


# ---- streets

def _street(a, b):
    f = W.Frame(a, b)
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
    plaza = W.plaza_on(a, b)
    for side, sign in (("l", -1), ("r", 1)):
        lat = sign * (W.ROAD_HALF + W.SIDEWALK / 2)
        if plaza and sign > 0:
            # The plaza's widened carriageway takes the right-hand sidewalk's place.
            seg = (inner - 2 * W.PLAZA_HALF_LENGTH) / 2
            for k, z in (("a", -inner / 2 + seg / 2), ("b", inner / 2 - seg / 2)):
                kids.append(obj(f"walk_{side}{k}", pos=(lat, 0.06, z), scale=(W.SIDEWALK, 0.12, seg),
                                components=[mesh("city_sidewalk", shadows=False)]))
            kids.append(solid_box("plaza_surface", (W.ROAD_HALF + (W.PLAZA_WIDE_EDGE - W.ROAD_HALF) / 2,
                                                    _y_road(), 0),
                                  (W.PLAZA_WIDE_EDGE - W.ROAD_HALF, ROAD_THICK, 2 * W.PLAZA_HALF_LENGTH),
                                  "city_asphalt", shadows=False))
            kids.append(obj("plaza_walk", pos=(W.PLAZA_WIDE_EDGE + W.SIDEWALK / 2, 0.06, 0),
                            scale=(W.SIDEWALK, 0.12, 2 * W.PLAZA_HALF_LENGTH),
                            components=[mesh("city_sidewalk", shadows=False)]))
        else:
            kids.append(obj(f"walk_{side}", pos=(lat, 0.06, 0), scale=(W.SIDEWALK, 0.12, inner),
                            components=[mesh("city_sidewalk", shadows=False)]))
    return obj(f"{a}-{b}", pos=(c.x, 0, c.z), rot=(0, f.yaw, 0), children=kids)


def _junction(name, p):
    kids = [solid_box("surface", (0, _y_road(), 0), (2 * W.ROAD_HALF, ROAD_THICK, 2 * W.ROAD_HALF),
                      "city_asphalt", shadows=False)]
    # Zebra crossings on the four sides.
    for k, yaw in enumerate((0, 90, 180, 270)):
        d = from_yaw(yaw)
        for i in range(5):
            lat = -W.ROAD_HALF + 1.6 * i + 1.2
            q = d * (W.ROAD_HALF + 2.0) + d.right() * lat
            kids.append(obj(f"zebra{k}{i}", pos=(q.x, W.ROAD_TOP + 0.005, q.z), rot=(0, yaw, 0),
                            scale=(0.8, 0.01, 3), components=[mesh("city_line_white", shadows=False)]))
    return obj(name, pos=(p.x, 0, p.z), children=kids)


def roads():
    kids = [_junction(f"j_{n}", p) for n, p in W.JUNCTIONS.items()]
    kids += [_street(a, b) for a, b in W.STREETS]
    return obj("roads", children=kids)


# ---- buildings

FACADES = [f"city_facade{i}" for i in range(1, 9)]
PARK_BLOCKS = {"C2", "B3"}


def _blocks():
    """Blocks of the grid by their south-west junction: (name, x0, z0, x1, z1)."""
    out = []
    for ci in range(len(W.COLUMNS) - 1):
        for r in range(1, W.ROWS):
            x0, z0 = ci * W.SPACING, (r - 1) * W.SPACING
            out.append((f"{W.COLUMNS[ci]}{r}", x0 + W.SETBACK, z0 + W.SETBACK,
                        x0 + W.SPACING - W.SETBACK, z0 + W.SPACING - W.SETBACK))
    return out


def _frontage(rng, length):
    """Widths of the lots along a frontage, with the gaps between them."""
    lots, pos = [], 0.0
    while length - pos > 14:
        w = min(rng.uniform(18, 38), length - pos)
        lots.append((pos, w))
        pos += w + rng.uniform(3, 7)
    return lots


def _building(name, rng, cx, cz, sx, sz, tall):
    h = round(rng.uniform(10, 22) + tall * rng.uniform(0, 45), 1)
    fac = rng.choice(FACADES)
    roof = obj("roof", pos=(0, 0.5 + 0.3 / h, 0), scale=(0.94, 0.6 / h, 0.94),
               components=[mesh("city_roof", shadows=False)])
    band = obj("windows", pos=(0, 0, 0), scale=(1.004, 0.85, 1.004),
               components=[mesh("city_windows")])
    return obj(name, pos=(cx, h / 2, cz), scale=(sx, h, sz),
               components=[mesh(fac), box_collider()], children=[band, roof])


def city():
    rng = random.Random(1955)
    zones = W.keep_clear_zones()
    centre = V(400, 400)
    kids = []
    for name, x0, z0, x1, z1 in _blocks():
        if name in PARK_BLOCKS:
            continue
        tall = max(0.0, 1 - (V((x0 + x1) / 2, (z0 + z1) / 2) - centre).length() / 450)
        depth_max = 26.0
        members = []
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
                members.append(_building(f"{side}{i}", rng, cx, cz, sx, sz, tall))
        kids.append(obj(f"block_{name}", children=members))
    # The east district: sheds and hangars along the road beyond the railway.
    sheds = []
    for i, z in enumerate(range(-60, 700, 70)):
        for side, x in (("w", W.EAST_X - 40), ("e", W.EAST_X + 45)):
            p = V(x, z + 30)
            if W.in_zones(p, zones, 25) or abs((z + 30) % W.SPACING) < 30 or \
                    abs((z + 30) % W.SPACING - W.SPACING) < 30:
                continue
            sheds.append(_building(f"{side}{i}", rng, x, z + 30, 44, 50, 0))
    kids.append(obj("east_district", children=sheds))
    return obj("city", children=kids)


# ---- mountains

def mountains():
    rng = random.Random(77)
    kids = []
    centre = V(450, 350)
    n = 30
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.05, 0.05)
        r = rng.uniform(1700, 2100)
        p = centre + V(math.cos(a), math.sin(a)) * r
        w = rng.uniform(450, 800)
        h = rng.uniform(260, 560)
        cap = obj("snow", pos=(0, 0.36, 0), scale=(0.45, 0.3, 0.45),
                  components=[mesh("city_snow", shape="sphere", shadows=False)])
        kids.append(obj(f"m{i}", pos=(p.x, 0, p.z), scale=(w, h * 2, w * rng.uniform(0.7, 1.2)),
                        components=[mesh("city_mountain", shape="sphere", shadows=False)],
                        children=[cap] if h > 380 else None))
    return obj("mountains", children=kids)


# ---- dressings

def _sidewalk_spots(step, phase, lateral):
    """Points along every street's sidewalks, away from junctions and the keep-clear zones."""
    zones = W.keep_clear_zones()
    for a, b in W.STREETS:
        f = W.Frame(a, b)
        s = 24 + phase
        while s < f.length - 24:
            for sign in (-1, 1):
                p = f.at(s, sign * lateral)
                if not W.in_zones(p, zones, 3):
                    yield f"{a}-{b}", s, sign, p
            s += step


def _tree(name, p, crown_material, rng, conifer=False):
    h = rng.uniform(2.6, 3.4)
    trunk = obj(f"{name}_trunk", pos=(p.x, h / 2, p.z), scale=(0.35, h, 0.35),
                components=[mesh("city_trunk", shape="cylinder")])
    if conifer:
        crown = obj(f"{name}_crown", pos=(p.x, h + 2.2, p.z), scale=(2.4, 5.5, 2.4),
                    components=[mesh(crown_material, shape="sphere")])
    else:
        crown = obj(f"{name}_crown", pos=(p.x, h + 1.6, p.z), scale=(3.4, 3.6, 3.4),
                    components=[mesh(crown_material, shape="sphere")])
    return [trunk, crown]


def _lamp(name, p, head_material, yaw):
    post = obj(f"{name}_post", pos=(p.x, 3.5, p.z), scale=(0.18, 7, 0.18),
               components=[mesh("city_lamp_post", shape="cylinder")])
    head = obj(f"{name}_head", pos=(p.x, 7.05, p.z), rot=(0, yaw, 0), scale=(0.6, 0.25, 1.4),
               components=[mesh(head_material, shadows=False)])
    return [post, head]


def m_env():
    rng = random.Random(5)
    trees, lamps, parks = [], [], []
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(30, 0, W.ROAD_HALF + 3.0)):
        trees += _tree(f"t{i}", p, "city_leaves", rng)
    for i, (street, s, sign, p) in enumerate(_sidewalk_spots(45, 15, W.ROAD_HALF + 0.6)):
        f = W.Frame(*street.split("-"))
        lamps += _lamp(f"l{i}", p, "city_lamp_off", f.yaw)
    for name in sorted(PARK_BLOCKS):
        x0 = W.COLUMNS.index(name[0]) * W.SPACING + W.SETBACK + 6
        z0 = (int(name[1]) - 1) * W.SPACING + W.SETBACK + 6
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
        lamps += _lamp(f"l{i}", p, "city_lamp_on", f.yaw)
    return obj("new_env", active=False, children=[obj("trees", children=trees),
                                                    obj("lamps", children=lamps)])


# ---- cars

CAR_PAINTS = [f"city_car{i}" for i in range(1, 7)]


def _car_parts(rng, paint=None):
    paint = paint or rng.choice(CAR_PAINTS)
    return [obj("body", pos=(0, 0.62, 0), scale=(1.8, 0.8, 4.2), components=[mesh(paint)]),
            obj("cabin", pos=(0, 1.3, -0.2), scale=(1.6, 0.6, 2.2), components=[mesh("city_glass")])]


PARKED_STREETS = ["B1-C1", "A3-B3", "B3-C3", "D3-E3", "B5-C5", "D2-D3", "B2-B3", "E3-E4",
                  "A4-B4", "D1-E1"]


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
    ci, r = W.COLUMNS.index(block[0]), int(block[1])
    x0, z0 = ci * W.SPACING, (r - 1) * W.SPACING
    x1, z1 = x0 + W.SPACING, z0 + W.SPACING
    corners = [V(x0 + lane, z0 + lane), V(x0 + lane, z1 - lane), V(x1 - lane, z1 - lane),
               V(x1 - lane, z0 + lane)]
    return _closed_loop(corners, corner_radius, step)


def rect_loop(sw, ne, lane, corner_radius, step=12.0):
    a, b = W.JUNCTIONS[sw], W.JUNCTIONS[ne]
    corners = [V(a.x + lane, a.z + lane), V(a.x + lane, b.z - lane), V(b.x - lane, b.z - lane),
               V(b.x - lane, a.z + lane)]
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
            components=[box_collider(size=(width - 0.2, 1.0, sensor_length), trigger=True), stop]),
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
    return [obj("frame", pos=(0, 0.55, 0), scale=(0.35, 0.5, 1.9), components=[mesh(paint)]),
            obj("rider", pos=(0, 1.3, -0.15), scale=(0.45, 0.8, 0.45),
                components=[mesh("city_rider")])]


# The traffic loops: (name, kind, waypoints, vehicles, speed). Block loops run in the outer
# lane; the avenue loop shares the bus's lane round four blocks.
TRAFFIC = [
    ("B2", "waypoint", lambda: block_loop("B2", W.OUTER_LANE, 6), 3, 8.0),
    ("D3", "spline", lambda: block_loop("D3", W.OUTER_LANE, 6), 3, 7.0),
    ("A4", "waypoint", lambda: block_loop("A4", W.OUTER_LANE, 6), 2, 8.0),
    ("C1", "spline", lambda: block_loop("C1", W.OUTER_LANE, 6), 3, 7.5),
    ("D1", "waypoint", lambda: block_loop("D1", W.OUTER_LANE, 6), 2, 8.0),
    ("avenue", "waypoint", lambda: rect_loop("B2", "D4", W.INNER_LANE, 13), 3, 9.0),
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


def trafic():
    return obj("trafic", children=_traffic_group("trafic", TRAFFIC))


def motor_cars():
    loops = [("C3", "spline", lambda: block_loop("C3", W.OUTER_LANE, 5), 4, 9.0)]
    return obj("motor_cars", active=False, children=_traffic_group("motor_cars", loops, bike=True, seed=11))


def motor_cars2():
    loops = [("D4", "spline", lambda: block_loop("D4", W.OUTER_LANE, 5), 4, 9.0),
             ("C2", "spline", lambda: block_loop("C2", W.OUTER_LANE, 5), 3, 8.5)]
    return obj("motor_cars2", active=False, children=_traffic_group("motor_cars2", loops, bike=True, seed=12))


# ---- toll plazas

def _plaza(name, a, b, barriers):
    f = W.Frame(a, b)
    mid = f.length / 2
    kids = []
    for i, lat in enumerate(W.ISLANDS):
        p = f.at(mid, lat)
        kids.append(solid_box(f"island{i}", (p.x, W.ROAD_TOP + 0.1, p.z),
                              (W.ISLAND_WIDTH, 0.2, 2 * W.ISLAND_HALF_LENGTH), "city_kerb", yaw=f.yaw))
        k = f.at(mid - 2, lat)
        kids.append(solid_box(f"kiosk{i}", (k.x, W.ROAD_TOP + 1.4, k.z), (1.2, 2.6, 3.0),
                              "city_booth", yaw=f.yaw))
    roof = f.at(mid - 2, (W.ISLANDS[0] + W.ISLANDS[-1]) / 2)
    kids.append(obj("canopy", pos=(roof.x, 6.2, roof.z), rot=(0, f.yaw, 0),
                    scale=(W.ISLANDS[-1] - W.ISLANDS[0] + 3, 0.5, 12),
                    components=[mesh("city_canopy")]))
    for k, barrier in enumerate(barriers):
        lane = W.BOOTH_LANES[k]
        pivot_lat = lane - (W.BOOTH_LANES[1] - W.BOOTH_LANES[0]) / 2 + W.ISLAND_WIDTH / 2
        p = f.at(mid + 3.0, pivot_lat)
        arm = obj("arm", components=[{"type": "Animator", "clip": "city_toll_barrier_open", "enabled": False}],
                  children=[obj("pole", pos=(2.15, 0, 0), scale=(4.3, 0.14, 0.14),
                                components=[mesh("city_barrier_stripes")])])
        post = obj("post", pos=(-0.15, -0.5, 0), scale=(0.3, 1.0, 0.3), components=[mesh("city_booth")])
        kids.append(obj(f"barrier_{barrier}", pos=(p.x, W.ROAD_TOP + 1.0, p.z), rot=(0, f.yaw, 0),
                        children=[arm, post]))
    return obj(name, children=kids)


def toll_plazas():
    return obj("toll_plazas", children=[_plaza(n, a, b, br) for n, (a, b, br) in W.PLAZAS.items()])


def barrier_animator_path(barrier):
    name, _ = W.plaza_of_barrier(barrier)
    return f"toll_plazas/{name}/barrier_{barrier}/arm"


# ---- railway

RAIL_SOUTH, RAIL_NORTH = -500.0, 1300.0


def railway():
    f = W.Frame(*W.CROSSING)
    road_z = f.start.z
    kids = []
    # The bed stops at the street, which crosses it level; the rails run through.
    for k, (z0, z1) in enumerate(((RAIL_SOUTH, road_z - W.ROAD_HALF), (road_z + W.ROAD_HALF, RAIL_NORTH))):
        kids.append(obj(f"bed{k}", pos=(W.RAIL_X, 0.1, (z0 + z1) / 2), scale=(4.5, 0.2, z1 - z0),
                        components=[mesh("city_ballast", shadows=False)]))
    for k, dx in enumerate((-0.75, 0.75)):
        kids.append(obj(f"rail{k}", pos=(W.RAIL_X + dx, 0.27, (RAIL_SOUTH + RAIL_NORTH) / 2),
                        scale=(0.1, 0.14, RAIL_NORTH - RAIL_SOUTH),
                        components=[mesh("city_rail", shadows=False)]))
    sleepers = []
    z = road_z - 300
    while z < road_z + 300:
        if abs(z - road_z) > W.ROAD_HALF + 0.5:
            sleepers.append(obj(f"s{len(sleepers)}", pos=(W.RAIL_X, 0.21, z), scale=(2.6, 0.1, 0.3),
                                components=[mesh("city_sleeper", shadows=False)]))
        z += 2.5
    kids.append(obj("sleepers", children=sleepers))
    # Barrier arms: b1 closes the eastbound half west of the line, b2 the westbound half east
    # of it. They start down; their animation lifts them.
    for name, x, z_kerb, yaw in (("b1", W.RAIL_X - 14, road_z - W.ROAD_HALF - 0.6, 0),
                                  ("b2", W.RAIL_X + 14, road_z + W.ROAD_HALF + 0.6, 180)):
        arm = obj("arm", components=[{"type": "Animator", "clip": "city_crossing_barrier_open",
                                      "enabled": False}],
                  children=[obj("pole", pos=(0, 0, 4.4), scale=(0.16, 0.16, 8.6),
                                components=[mesh("city_barrier_stripes")])])
        post = obj("post", pos=(0, -0.55, 0), scale=(0.35, 1.1, 0.35), components=[mesh("city_booth")])
        sign = obj("sign", pos=(0, 1.9, -0.3), rot=(0, 0, 45), scale=(1.4, 0.22, 0.05),
                   components=[mesh("city_sign_red")])
        sign2 = obj("sign2", pos=(0, 1.9, -0.3), rot=(0, 0, -45), scale=(1.4, 0.22, 0.05),
                    components=[mesh("city_sign_red")])
        kids.append(obj(name, pos=(x, W.ROAD_TOP + 1.1, z_kerb), rot=(0, yaw, 0),
                        children=[arm, post, sign, sign2]))
    wagons = [obj("engine", pos=(0, 2.3, 0), scale=(3.1, 4.2, 18), components=[mesh("city_train_engine")])]
    for i in range(1, 6):
        wagons.append(obj(f"wagon{i}", pos=(0, 2.2, -20.0 * i), scale=(3.0, 3.9, 18.5),
                          components=[mesh("city_train_wagon")]))
    kids.append(obj("traain", active=False, pos=(W.RAIL_X, 0.3, RAIL_SOUTH + 300),
                    components=[{"type": "Animator", "clip": "city_train_pass"}], children=wagons))
    kids.append(obj("t_sound", active=False, pos=(W.RAIL_X, 2, road_z),
                    components=[{"type": "AudioSource", "clip": "city_train_sound", "loop": True,
                                 "play_on_enable": True}]))
    stop8 = [obj("car", pos=(0, 0, 0), components=[], children=_car_parts(random.Random(1), "city_police")),
             obj("board", pos=(3, 1.6, 0), scale=(0.1, 1.2, 1.6), components=[mesh("city_sign_red")])]
    kids.append(obj("stp_8", active=False, pos=(W.RAIL_X - 40, W.ROAD_TOP, road_z - W.ROAD_HALF - 3),
                    rot=(0, 90, 0), children=stop8))
    return obj("railway", children=kids)


# ---- aircraft

def aircraft():
    centre, radius, height = V(1500, 350), 650.0, 140.0
    n = 16
    way = []
    for i in range(n):
        a = -2 * math.pi * i / n
        p = centre + V(math.cos(a), math.sin(a)) * radius
        d = V(math.sin(a), -math.cos(a))
        way.append(obj(f"w{i}", pos=(p.x, height, p.z), rot=(0, d.yaw(), 0)))
    start = way[0]
    plane = obj("plane", pos=start["position"], rot=start.get("rotation", [0, 0, 0]),
                components=[{"type": "plane", "Speed": 55, "Speed1": 2, "Distance": 20,
                             "Way": [f"aircraft/way/w{i}" for i in range(1, n)] + ["aircraft/way/w0"],
                             "start_point": "aircraft/start"}],
                children=[obj("fuselage", scale=(3.2, 3.2, 30), components=[mesh("city_plane")]),
                          obj("wings", pos=(0, 0, 1), scale=(34, 0.5, 5), components=[mesh("city_plane")]),
                          obj("tail", pos=(0, 2.5, -13), scale=(0.5, 5, 3), components=[mesh("city_plane_tail")]),
                          obj("stabiliser", pos=(0, 0.6, -13.5), scale=(11, 0.4, 2.5),
                              components=[mesh("city_plane")])])
    start_marker = obj("start", pos=start["position"], rot=start.get("rotation", [0, 0, 0]))
    runway = obj("runway", pos=(1500, 0.03, 350), scale=(45, 0.04, 1500),
                 components=[mesh("city_runway", shadows=False)])
    stripes = [obj(f"stripe{i}", pos=(1500, 0.06, -350 + 50 * i), scale=(1.2, 0.01, 22),
                   components=[mesh("city_line_white", shadows=False)]) for i in range(29)]
    return obj("aircraft", children=[obj("way", children=way), start_marker, plane, runway,
                                     obj("runway_marks", children=stripes)])


# ---- rumble strips

def rumble():
    kids = []

    def strips(prefix, frame, s0, lat0, lat1):
        for i in range(3):
            s = s0 + 5 * i
            p = frame.at(s, (lat0 + lat1) / 2)
            kids.append(obj(f"{prefix}_{i}", tag="rock", pos=(p.x, W.ROAD_TOP, p.z), rot=(0, frame.yaw, 0),
                            components=[box_collider(size=(abs(lat1 - lat0), 0.4, 0.8), trigger=True,
                                                     center=(0, 0.2, 0))],
                            children=[obj("paint", pos=(0, 0.01, 0), scale=(abs(lat1 - lat0), 0.02, 0.6),
                                          components=[mesh("city_line_yellow", shadows=False)])]))

    for name, (a, b, _) in W.PLAZAS.items():
        strips(name, W.Frame(a, b), 16, 0.3, W.ROAD_HALF - 0.3)
    f = W.Frame(*W.CROSSING)
    rail_s = W.RAIL_X - f.start.x
    strips("rail_e", f, rail_s - 70, 0.3, W.ROAD_HALF - 0.3)
    fb = W.Frame(W.CROSSING[1], W.CROSSING[0])
    strips("rail_w", fb, (f.length - rail_s) - 70, 0.3, W.ROAD_HALF - 0.3)
    return obj("rumble", children=kids)


# ---- the parking lot and relocation markers

def lot_point(x, z):
    return W.LOT_CENTRE + V(x, z)


def parking_lot():
    c, h = W.LOT_CENTRE, W.LOT_HALF
    kids = [solid_box("surface", (c.x, _y_road(), c.z), (2 * h, ROAD_THICK, 2 * h), "city_lot_floor",
                      shadows=False)]
    for i, (dx, dz, sx, sz) in enumerate(((0, -h, 2 * h, 0.6), (0, h, 2 * h, 0.6), (-h, 0, 0.6, 2 * h),
                                          (h, 0, 0.6, 2 * h))):
        kids.append(obj(f"fence{i}", pos=(c.x + dx, 0.6, c.z + dz), scale=(sx, 1.2, sz),
                        components=[mesh("city_fence")]))
    rng = random.Random(4)
    for i in range(12):
        a = 2 * math.pi * i / 12
        p = c + V(math.cos(a), math.sin(a)) * (h + 6)
        kids += _lamp(f"lamp{i}", p, "city_lamp_on", 0)
        kids += _tree(f"tree{i}", c + V(math.cos(a + 0.26), math.sin(a + 0.26)) * (h + 9), "city_leaves", rng)
    return obj("parking_lot", children=kids)


def relocation():
    """The markers sp7..sp12, where a relocation volume of any level but pick-and-drop 3
    puts the bus: the parking lot's six starting places."""
    kids = []
    for i in range(6):
        p = lot_point(-75 + 30 * i, -95)
        kids.append(obj(f"sp{7 + i}", pos=(p.x, W.ROAD_TOP + W.BUS_COM_HEIGHT, p.z + 2.5)))
    return obj("relocation", children=kids)


def build():
    return [floor_cube(), roads(), city(), mountains(), m_env(), new_env(), car2(), motor_cars(),
            motor_cars2(), trafic(), toll_plazas(), railway(), aircraft(), rumble(), parking_lot(),
            relocation()]
