"""The twenty level containers, from the compact descriptions in levels.txt.

A pick-and-drop level is a route through the grid's junctions (or, for a level away from the
city, a road of its own); the tool turns it into the bus's line (inner lane, rounded turns,
through the level's toll plaza) and places along that line everything the level needs:
the spawn marker, route points with minimap markers, turn cues and arrows, the passenger
stop with its beeper, the toll volume in front of the level's barrier, the crossing volume,
the scenery volumes, relocation volumes with their markers, and the arrival.

A parking level is a line across the parking lot ending in a bay; the tool lines the way
with cones at the given clearance from where the bus's body sweeps, and puts parked buses
beside the bay and a wall behind it.
"""

import math
import random
import re
from dataclasses import dataclass, field

from . import world as W
from .city import lot_point
from .geometry import V, Path, PathError, Arc, rect_corners, point_polygon_distance
from .scene import obj, mesh, model, box_collider, solid_box, volume


class LevelError(ValueError):
    pass


@dataclass
class Event:
    kind: str
    where: tuple  # ("street", a, b, metres) or ("along", metres)
    line: int


@dataclass
class LevelSpec:
    mode: str
    number: int
    line: int
    route: list = field(default_factory=list)      # junction names
    road: list = field(default_factory=list)       # (V, radius) of a road of its own
    lot_path: list = field(default_factory=list)   # (V, radius) across the parking lot
    start: float = 30.0
    end: float = 60.0
    clearance: float = 1.5
    stop: Event = None
    events: list = field(default_factory=list)
    guards: list = field(default_factory=list)     # (junction, towards, line)
    handmade: bool = False

    @property
    def label(self):
        return f"{self.mode} {self.number}"


SCENERY = ("cammcube", "mcars", "cityhide", "cityshow")
KEYWORDS = ("route", "road", "path", "start", "end", "stop", "clearance", "guard", "handmade") + SCENERY


def _points(words, where):
    out = []
    for w in words:
        m = re.fullmatch(r"(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)(?:/(\d+(?:\.\d+)?))?", w)
        if not m:
            raise LevelError(f"{where}: {w!r} is not a point x,z or x,z/radius")
        out.append((V(float(m.group(1)), float(m.group(2))), float(m.group(3) or 0)))
    return out


def _number(w, where):
    try:
        return float(w)
    except ValueError:
        raise LevelError(f"{where}: {w!r} is not a number") from None


def _position(words, where):
    """STREET METRES (e.g. C2-D2 70) or @METRES along the route."""
    if len(words) == 1 and words[0].startswith("@"):
        return ("along", _number(words[0][1:], where))
    if len(words) == 2 and "-" in words[0]:
        a, b = words[0].split("-", 1)
        return ("street", a, b, _number(words[1], where))
    raise LevelError(f"{where}: expected a street and metres (C2-D2 70) or @metres")


def parse(text, file_label):
    levels = {}
    cur = None
    for n, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{file_label}:{n}"
        words = line.split()
        key, args = words[0], words[1:]
        if key in ("pk", "pr"):
            if len(args) != 1 or not args[0].isdigit() or not 1 <= int(args[0]) <= 10:
                raise LevelError(f"{where}: {key} needs a level number from 1 to 10")
            cur = LevelSpec(key, int(args[0]), n)
            if (key, cur.number) in levels:
                raise LevelError(f"{where}: {key} {cur.number} is described twice")
            levels[(key, cur.number)] = cur
            continue
        if cur is None:
            raise LevelError(f"{where}: start with 'pk N' or 'pr N'")
        if key not in KEYWORDS:
            raise LevelError(f"{where}: unknown keyword {key!r} (known: {', '.join(KEYWORDS)})")
        if key == "route":
            cur.route = args
        elif key == "road":
            cur.road = _points(args, where)
        elif key == "path":
            cur.lot_path = _points(args, where)
        elif key in ("start", "end", "clearance"):
            if len(args) != 1:
                raise LevelError(f"{where}: {key} takes one number")
            setattr(cur, key, _number(args[0], where))
        elif key == "stop":
            cur.stop = Event("stop", _position(args, where), n)
        elif key == "handmade":
            cur.handmade = True
        elif key == "guard":
            if len(args) != 1 or "-" not in args[0]:
                raise LevelError(f"{where}: guard takes the wrong turn as JUNCTION-TOWARDS (D3-C3)")
            a, b = args[0].split("-", 1)
            cur.guards.append((a, b, n))
        else:
            cur.events.append(Event(key, _position(args, where), n))
    for mode in ("pk", "pr"):
        for k in range(1, 11):
            if (mode, k) not in levels:
                raise LevelError(f"{file_label}: {mode} {k} is not described")
    return levels


# ---- the bus's line

@dataclass
class Line:
    path: Path
    street_frames: list      # (a, b, s_from, s_to) of each street in order (grid routes)
    carriageway_shift: float  # from the bus's lane to the middle of its half of the road
    plaza: int = None         # the barrier of the toll plaza the line passes
    crossing: bool = False
    turn_arcs: list = field(default_factory=list)  # (s_start, s_end, left) of real turns


def _junction_dir(a, b):
    return (W.JUNCTIONS[b] - W.JUNCTIONS[a]).norm()


def grid_line(plan, where):
    names = plan.route
    if len(names) < 2:
        raise LevelError(f"{where}: a route needs at least two junctions")
    for n in names:
        if n not in W.JUNCTIONS:
            raise LevelError(f"{where}: no junction {n!r}")
    barrier = W.LEVEL_BARRIER.get(plan.number)
    plaza = None
    for a, b in zip(names, names[1:]):
        if not W.is_street(a, b):
            raise LevelError(f"{where}: no street from {a} to {b}")
        if frozenset((a, b)) in W.HANDMADE_TRAFFIC_STREETS:
            raise LevelError(f"{where}: {a}-{b} is level 1's traffic street; no route drives it")
        on = W.plaza_on(a, b)
        if on is not None:
            pa, pb, _ = W.PLAZAS[on]
            if on != barrier or (pa, pb) != (a, b):
                raise LevelError(f"{where}: {a}-{b} runs through toll plaza {on}, which is not this "
                                 f"level's (its barrier is {barrier or 'none'}, driven {pa}-{pb})")
            plaza = on
    if barrier is not None and plaza is None:
        pa, pb, _ = W.PLAZAS[barrier]
        raise LevelError(f"{where}: the route must drive {pa}-{pb}, through plaza {barrier}")
    verts, radii, labels = [], [], []
    f0 = W.Frame(names[0], names[1])
    verts.append(f0.at(plan.start, W.INNER_LANE))
    radii.append(0)
    labels.append("the start")
    for i in range(1, len(names) - 1):
        a, b, c_ = names[i - 1], names[i], names[i + 1]
        u, v = _junction_dir(a, b), _junction_dir(b, c_)
        c = u.cross(v)
        if u.dot(v) < -0.5:
            raise LevelError(f"{where}: the route turns back at {b}")
        if abs(c) > 0.5:
            verts.append(W.JUNCTIONS[b] + u.right() * W.INNER_LANE + v.right() * W.INNER_LANE)
            radii.append(W.TURN_RADIUS_LEFT if c > 0 else W.TURN_RADIUS_RIGHT)
            labels.append(f"the turn at {b}")
    fl = W.Frame(names[-2], names[-1])
    if not 0 < plan.end <= fl.length:
        raise LevelError(f"{where}: end {plan.end:g} is not on the street {names[-2]}-{names[-1]}")
    verts.append(fl.at(plan.end, W.INNER_LANE))
    radii.append(0)
    labels.append("the end")
    try:
        path = Path(verts, radii, labels)
    except PathError as e:
        raise LevelError(f"{where}: {e}") from None
    frames = []
    for a, b in zip(names, names[1:]):
        f = W.Frame(a, b)
        s0, _ = path.project(f.at(0, W.INNER_LANE))
        s1, _ = path.project(f.at(f.length, W.INNER_LANE))
        frames.append((a, b, s0, s1))
    crossing = any({a, b} == set(W.CROSSING) for a, b in zip(names, names[1:]))
    return Line(path, frames, W.ROAD_HALF / 2 - W.INNER_LANE, plaza, crossing, _turns(path))


ROAD_HALF_OWN = 7.0
LANE_OWN = 2.5


def offset_line(points, radii, off):
    """The line `off` metres right of a rounded polyline: each corner's radius grows on a left
    turn and shrinks on a right one, so the result is exactly parallel."""
    n = len(points)
    dirs = [(points[i + 1] - points[i]).norm() for i in range(n - 1)]
    out, rr = [points[0] + dirs[0].right() * off], [0]
    for i in range(1, n - 1):
        u, v = dirs[i - 1], dirs[i]
        a, b = points[i] + u.right() * off, points[i] + v.right() * off
        den = u.cross(v)
        out.append(a if abs(den) < 1e-9 else a + u * ((b - a).cross(v) / den))
        rr.append(radii[i] + off if den > 0 else radii[i] - off)
    out.append(points[-1] + dirs[-1].right() * off)
    rr.append(0)
    return out, rr


def own_road_line(plan, where):
    pts = [p for p, _ in plan.road]
    radii = [r for _, r in plan.road]
    verts, rr = offset_line(pts, radii, LANE_OWN)
    try:
        centre = Path(pts, radii)
        path = Path(verts, rr)
    except PathError as e:
        raise LevelError(f"{where}: {e}") from None
    line = Line(path, [], ROAD_HALF_OWN / 2 - LANE_OWN, None, False, _turns(path))
    line.centre = centre
    return line


def lot_line(plan, where):
    pts = [lot_point(p.x, p.z) for p, _ in plan.lot_path]
    radii = [r for _, r in plan.lot_path]
    try:
        path = Path(pts, radii)
    except PathError as e:
        raise LevelError(f"{where}: {e}") from None
    for p, _ in plan.lot_path:
        if abs(p.x) > W.LOT_HALF - 6 or abs(p.z) > W.LOT_HALF - 6:
            raise LevelError(f"{where}: {p.x:g},{p.z:g} is outside the lot")
    return Line(path, [], 0.0, None, False, _turns(path))


def _turns(path):
    out, s = [], 0.0
    for pc in path.pieces:
        ln = pc.length()
        if isinstance(pc, Arc) and abs(pc.sweep) > math.radians(50):
            out.append((s, s + ln, pc.sweep > 0))
        s += ln
    return out


def _locate(line, pos, where):
    """Arc length along the line of an event position."""
    if pos[0] == "along":
        s = pos[1]
        if not 0 <= s <= line.path.length:
            raise LevelError(f"{where}: @{s:g} is beyond the route ({line.path.length:.0f} m)")
        return s
    _, a, b, metres = pos
    for fa, fb, s0, s1 in line.street_frames:
        if (fa, fb) == (a, b):
            f = W.Frame(a, b)
            s, d = line.path.project(f.at(metres, W.INNER_LANE))
            if d > 20:
                raise LevelError(f"{where}: {a}-{b} {metres:g} is not near the route's line")
            return s
    raise LevelError(f"{where}: the route does not drive {a}-{b}")


def _straight_around(line, s, before, after):
    for k in range(int(-before), int(after) + 1):
        _, _, curvature = line.path.at(s + k)
        if abs(curvature) > 1e-4:
            return False
    return True


# ---- what goes into a pick-and-drop container

def _pose(line, s):
    p, d, _ = line.path.at(s)
    return p, d


def _across(name, line, s, tag, depth=2.0, width=7.6, height=5.0, active=None, extra=None,
            children=None):
    """A volume across the road at s, centred on the bus's lane."""
    p, d = _pose(line, s)
    return volume(name, (p.x, W.ROAD_TOP, p.z), (width, height, depth), tag=tag, yaw=d.yaw(),
                  active=active, extra=extra, children=children)


def _marker(name, line, s_axle):
    """Where the bus object stands with its rear axle at s_axle: the object's transform is
    the centre of mass, 2.5 m ahead of the rear axle and 0.85 m above the road."""
    p, d = _pose(line, s_axle)
    ahead = W.BUS_AXLE_TO_MIDDLE - W.BUS_COM_BEHIND_MIDDLE
    q = p + d * ahead
    return obj(name, pos=(q.x, W.ROAD_TOP + W.BUS_COM_HEIGHT, q.z), rot=(0, d.yaw(), 0))


def _route_points(container, line, straight_step, sagitta, width):
    """Route points along the bus's line, close enough on curves that the autopilot's line
    through them stays within `sagitta` of the curve."""
    pts = []
    samples = line.path.sample_closely(straight_step, sagitta)
    for i, s in enumerate(samples):
        p, d = _pose(line, s)
        name = f"p{i:03d}"
        last = i + 1 == len(samples)
        marker = {"type": "MinimapMarker", "color": [1, 0.3, 0.1, 1] if last else [1, 0.85, 0.1, 1],
                  "size": 14 if last else 7, "icon": "flag" if last else "dot"}
        pts.append(volume(name, (p.x, W.ROAD_TOP, p.z), (width, 5, 2), yaw=d.yaw(),
                          extra=[{"type": "path", "m": f"{container}/route/{name}"}, marker]))
    return obj("route", children=pts)


def _arrow_visual(yaw_offset):
    mat = "city_arrow"
    return [obj("shaft", pos=(0, 4.2, -0.6), rot=(0, yaw_offset, 0), scale=(0.5, 0.12, 2.4),
                components=[mesh(mat, shadows=False)]),
            obj("head_l", pos=(0, 4.2, 0.6), rot=(0, yaw_offset + 45, 0), scale=(0.5, 0.12, 1.8),
                components=[mesh(mat, shadows=False)]),
            obj("head_r", pos=(0, 4.2, 0.6), rot=(0, yaw_offset - 45, 0), scale=(0.5, 0.12, 1.8),
                components=[mesh(mat, shadows=False)])]


def _shelter(line, s):
    p, d = _pose(line, s)
    side = W.ROAD_HALF + 2.2 - W.INNER_LANE if line.street_frames else ROAD_HALF_OWN + 2.2 - LANE_OWN
    c = p + d.right() * side
    parts = [obj("frame", components=[model("stop_shelter", "vehicle_trim")]),
             obj("back", pos=(0.8, 1.4, 0), scale=(0.04, 2.5, 4.7),
                 components=[mesh("city_glass", shadows=False)])]
    if not line.street_frames:
        parts.append(obj("platform", pos=(0, 0.15, 0), scale=(4, 0.3, 14), components=[mesh("city_sidewalk")]))
    return obj("shelter", pos=(c.x, W.ROAD_TOP, c.z), rot=(0, d.yaw(), 0), children=parts)


def _finish_gate(line, s):
    p, d = _pose(line, s)
    c = p + d.right() * line.carriageway_shift
    w = 9.0
    return obj("finish", pos=(c.x, W.ROAD_TOP, c.z), rot=(0, d.yaw(), 0),
               children=[obj("post_l", pos=(-w / 2, 2.5, 0), scale=(0.3, 5, 0.3), components=[mesh("city_booth")]),
                         obj("post_r", pos=(w / 2, 2.5, 0), scale=(0.3, 5, 0.3), components=[mesh("city_booth")]),
                         obj("banner", pos=(0, 5.2, 0), scale=(w + 0.3, 0.9, 0.15),
                             components=[mesh("city_finish")])])


def _own_road(line):
    """Surface, rails, piers and the sea for a level away from the city."""
    centre = line.centre
    pieces = []
    s = 0.0
    k = 0
    for pc in centre.pieces:
        ln = pc.length()
        parts = []
        if isinstance(pc, Arc):
            n = max(1, math.ceil(abs(math.degrees(pc.sweep)) / 4))
            parts = [(s + ln * i / n, s + ln * (i + 1) / n) for i in range(n)]
        else:
            parts = [(s, s + ln)]
        for a, b in parts:
            pa, _, _ = centre.at(a)
            pb, _, _ = centre.at(b)
            mid, d = (pa + pb) * 0.5, (pb - pa).norm()
            length = (pb - pa).length() + 0.8
            kids = [solid_box("surface", (0, W.ROAD_TOP - 0.25, 0), (2 * ROAD_HALF_OWN, 0.5, length),
                              "city_asphalt", shadows=False),
                    obj("rail_l", pos=(-ROAD_HALF_OWN - 0.2, 0.55, 0), scale=(0.15, 0.5, length),
                        components=[mesh("city_guard_rail")]),
                    obj("rail_r", pos=(ROAD_HALF_OWN + 0.2, 0.55, 0), scale=(0.15, 0.5, length),
                        components=[mesh("city_guard_rail")]),
                    obj("centre", pos=(0, W.ROAD_TOP + 0.005, 0), scale=(0.25, 0.01, length - 2),
                        components=[mesh("city_line_white", shadows=False)])]
            if length > 20:
                kids.append(obj("pier", pos=(0, -2.5, 0), scale=(4, 4.5, 3), components=[mesh("city_pier")]))
            pieces.append(obj(f"r{k}", pos=(mid.x, 0, mid.z), rot=(0, d.yaw(), 0), children=kids))
            k += 1
        s += ln
    lo = V(min(p.x for p in _samples(centre)), min(p.z for p in _samples(centre)))
    hi = V(max(p.x for p in _samples(centre)), max(p.z for p in _samples(centre)))
    sea = obj("sea", pos=((lo.x + hi.x) / 2, -2.5, (lo.z + hi.z) / 2),
              scale=(hi.x - lo.x + 600, 0.1, hi.z - lo.z + 600), components=[mesh("city_sea", shadows=False)])
    return obj("road", children=pieces + [sea])


def _samples(path, step=25.0):
    s = 0.0
    while s <= path.length:
        yield path.at(s)[0]
        s += step


def _islands(line, rng_seed):
    rng = random.Random(rng_seed)
    centre = line.centre
    out = []
    s = 60.0
    while s < centre.length - 60:
        p, d, _ = centre.at(s)
        side = rng.choice((-1, 1))
        dist = rng.uniform(45, 120)
        q = p + d.right() * side * dist
        size = rng.uniform(30, 80)
        out.append(obj(f"i{len(out)}", pos=(q.x, -2.5, q.z), scale=(size, rng.uniform(10, 28), size * 1.3),
                       components=[mesh("city_island", shape="sphere", shadows=False)]))
        s += rng.uniform(90, 160)
    return obj("islands", children=out)


def pk_container(plan, where):
    name = f"pk_level{plan.number}"
    path_prefix = f"levels/{name}"
    if plan.route and plan.road:
        raise LevelError(f"{where}: a level has a route or a road, not both")
    line = grid_line(plan, where) if plan.route else own_road_line(plan, where) if plan.road else None
    if line is None:
        raise LevelError(f"{where}: needs a route (junctions) or a road (points)")
    L = line.path.length
    markers = {f"pk_sp{plan.number}": _marker(f"pk_sp{plan.number}", line, 0.0)}
    kids = []
    if not line.street_frames:
        kids.append(_own_road(line))
        kids.append(_islands(line, plan.number))
    kids.append(_route_points(path_prefix, line, 60.0, 0.3, 8.0))

    # Turn cues, and arrows before each turn, pointing where it goes.
    cues, arrows = [], []
    for k, (s0, s1, left) in enumerate(line.turn_arcs):
        cue_s = max(s0 - 70, 5)
        cues.append(_across(f"cue{k}", line, cue_s, "turnleft" if left else "turnright", depth=2))
        arrows.append(_across(f"arrow{k}", line, max(s0 - 30, 8), "arrow", depth=2,
                              children=_arrow_visual(-45 if left else 45)))
    straight_arrows = 0
    s = 60.0
    while s < L - 60:
        if all(not (a - 80 < s < b + 20) for a, b, _ in line.turn_arcs):
            arrows.append(_across(f"ahead{straight_arrows}", line, s, "arrow", depth=2,
                                  children=_arrow_visual(0)))
            straight_arrows += 1
            s += 160
        else:
            s += 20
    kids.append(obj("cues", children=cues))
    kids.append(obj("arrows", children=arrows))

    # The passenger stop: the bus's middle stands at the middle of the stop volume.
    if plan.stop is None:
        raise LevelError(f"{where}: needs a passenger stop")
    sw = f"{where.rsplit(':', 1)[0]}:{plan.stop.line}"
    s_stop = _locate(line, plan.stop.where, sw)
    if not _straight_around(line, s_stop, 10, 10):
        raise LevelError(f"{sw}: the passenger stop must stand on a straight piece, 10 m clear of curves")
    if s_stop < 40 or s_stop > L - 40:
        raise LevelError(f"{sw}: the passenger stop must be 40 m clear of the start and the end")
    stop = [_across("pbus", line, s_stop - 20, "pbus", depth=46),
            _across("start_parking", line, s_stop, "start_parking", depth=10, width=5.5),
            _shelter(line, s_stop)]
    kids.append(obj("stop", children=stop))
    extras = {"people": _people(f"pk{plan.number}", line, s_stop), "signs": []}

    # Toll: in front of this level's barrier. Crossing: on the approach to the railway.
    if line.plaza:
        f, along = W.plaza_place(line.plaza)
        s_toll, _ = line.path.project(f.at(along - W.TOLL_VOLUME_BEFORE, W.INNER_LANE))
        kids.append(obj("toll", children=[_across("toolcube", line, s_toll, "toolcube")]))
    if line.crossing:
        for fa, fb, s0, s1 in line.street_frames:
            if {fa, fb} == set(W.CROSSING):
                f = W.Frame(fa, fb)
                rail_along = abs(W.RAIL_Z - f.start.z)
                s_train, _ = line.path.project(f.at(rail_along - 28, W.INNER_LANE))
                kids.append(obj("crossing", children=[_across("traincube", line, s_train, "traincube")]))

    scenery = []
    for k, e in enumerate(plan.events):
        ew = f"{where.rsplit(':', 1)[0]}:{e.line}"
        s = _locate(line, e.where, ew)
        scenery.append(_across(f"{e.kind}{k}", line, s, e.kind, depth=3))
        if e.kind == "cammcube":
            extras["signs"].append(_stop_ahead(f"pk{plan.number}_{k}", line, s + 30))
    if scenery:
        kids.append(obj("scenery", children=scenery))

    if plan.guards:
        guards, guard_markers = _guards(plan, line, where)
        kids.append(guards)
        markers.update(guard_markers)

    kids.append(_across("arrive", line, L, "arrive", depth=4))
    kids.append(_finish_gate(line, L))
    return obj(name, active=False, children=kids), line, markers, extras


def _guards(plan, line, where):
    """Relocation volumes on wrong turns off the route, each with its marker on the route
    before that junction. Level 3 has markers sp1..sp6 of its own; the others share sp7..sp12."""
    if len(plan.guards) > 6:
        raise LevelError(f"{where}: at most six relocation volumes (cube1..cube6)")
    kids, markers = [], {}
    for k, (j, towards, ln) in enumerate(plan.guards):
        gw = f"{where.rsplit(':', 1)[0]}:{ln}"
        if j not in plan.route[1:-1]:
            raise LevelError(f"{gw}: {j} is not a junction the route passes through")
        i = plan.route.index(j)
        if not W.is_street(j, towards) or towards in (plan.route[i - 1], plan.route[i + 1]):
            raise LevelError(f"{gw}: {j}-{towards} is not a wrong turn off the route")
        f = W.Frame(j, towards)
        c = f.at(35)
        kids.append(volume(f"cube{k + 1}", (c.x, W.ROAD_TOP, c.z), (2 * W.ROAD_HALF, 5, 3),
                           tag=f"cube{k + 1}", yaw=f.yaw))
        if plan.number == 3:
            s_j, _ = line.path.project(W.JUNCTIONS[j])
            markers[f"sp{k + 1}"] = _marker(f"sp{k + 1}", line, max(s_j - 70, 0))
    return obj("guards", children=kids), markers


# ---- parking containers

PARKED_BUS_MATERIALS = ["city_bus_parked1", "city_bus_parked2", "city_bus_parked3"]
PARKED_BUS_KINDS = ["city", "coach", "electric", "retro"]


def _bus_rect(line, s):
    p, d, _ = line.path.at(s)
    return rect_corners(p, d, W.BUS_HALF_WIDTH, W.BUS_BEHIND_AXLE, W.BUS_AHEAD_OF_AXLE)


def pr_container(plan, where):
    name = f"pr_level{plan.number}"
    prefix = f"levels/{name}"
    if not plan.lot_path:
        raise LevelError(f"{where}: a parking level needs a path across the lot")
    line = lot_line(plan, where)
    L = line.path.length
    last_seg = (plan.lot_path[-1][0] - plan.lot_path[-2][0]).length()
    if last_seg < 20:
        raise LevelError(f"{where}: the last straight into the bay must be at least 20 m")
    c = plan.clearance
    markers = {f"pr_sp{plan.number}": _marker(f"pr_sp{plan.number}", line, 0.0)}
    kids = [_route_points(prefix, line, 12.0, 0.04, 4.0)]

    p_end, d_end, _ = line.path.at(L)
    r_end = d_end.right()
    pitch = 2 * (W.BUS_HALF_WIDTH + c) + 0.15
    # The bay: painted lines, the volume the bus's nose reaches when it is in, a wall behind.
    bay = []
    for k, lat in enumerate((-pitch / 2, pitch / 2, -1.5 * pitch, 1.5 * pitch)):
        q = p_end + d_end * 3.0 + r_end * lat
        bay.append(obj(f"line{k}", pos=(q.x, W.ROAD_TOP + 0.005, q.z), rot=(0, d_end.yaw(), 0),
                       scale=(0.15, 0.01, 14), components=[mesh("city_line_white", shadows=False)]))
    nose = p_end + d_end * W.BUS_AHEAD_OF_AXLE
    q = nose + d_end * 0.2
    bay.append(volume("park", (q.x, W.ROAD_TOP, q.z), (1.6, 2.2, 0.6), tag="parkingpark", yaw=d_end.yaw()))
    q = nose + d_end * 1.4
    bay.append(obj("wall", tag="parkingfail", pos=(q.x, W.ROAD_TOP + 0.5, q.z), rot=(0, d_end.yaw(), 0),
                   scale=(pitch - 0.2, 1.0, 0.3), components=[mesh("city_barrier_stripes"), box_collider()]))
    q = p_end + d_end * 10.0
    bay.append(obj("mark", pos=(q.x, W.ROAD_TOP + 0.005, q.z), rot=(0, d_end.yaw(), 0),
                   scale=(pitch, 0.01, 0.15), components=[mesh("city_line_white", shadows=False)]))
    kids.append(obj("bay", children=bay))

    # Parked buses in the bays either side: obstacles.
    buses = []
    parked_rects = []
    for k, lat in enumerate((-pitch, pitch)):
        q = p_end + d_end * (W.BUS_AHEAD_OF_AXLE - W.BUS_BEHIND_AXLE) / 2 + r_end * lat
        kind = PARKED_BUS_KINDS[(plan.number + k) % len(PARKED_BUS_KINDS)]
        look = [obj("body", pos=(0, -1.75, 0),
                    components=[model(f"bus_{kind}_body", PARKED_BUS_MATERIALS[(plan.number + k) % 3])]),
                obj("trim", pos=(0, -1.75, 0), components=[model(f"bus_{kind}_trim", "bus_trim")]),
                obj("glass", pos=(0, -1.75, 0), components=[model(f"bus_{kind}_glass", "bus_window", shadows=False)])]
        for wx, wz in ((-1.05, 3), (1.05, 3), (-1.05, -3), (1.05, -3)):
            look.append(obj(f"wheel{len(look)}", pos=(wx, -1.25, wz), components=[model("bus_wheel", "bus_trim")]))
        buses.append(obj(f"bus{k}", tag="parkingfail", pos=(q.x, W.ROAD_TOP + 1.75, q.z),
                         rot=(0, d_end.yaw(), 0),
                         components=[box_collider(size=(2 * W.BUS_HALF_WIDTH, 3.2, 12))],
                         children=look))
        parked_rects.append(rect_corners(q, d_end, W.BUS_HALF_WIDTH, 6, 6))
    kids.append(obj("parked", children=buses))

    # The sweep of the bus's body along its line, and whether the parked buses are clear of it.
    sweep = [(s, _bus_rect(line, s)) for s in _frange(0, L, 0.5)]
    for rect in parked_rects:
        for s, body in sweep:
            gap = min(point_polygon_distance(p, body) for p in rect)
            gap = min(gap, min(point_polygon_distance(p, rect) for p in body))
            if gap < c - 0.05:
                raise LevelError(f"{where}: the parked buses beside the bay stand {gap:.2f} m from the "
                                 f"bus's way (clearance {c:g}); lengthen the last straight")

    # Cones along both sides, pushed out until they keep the clearance.
    cone_r = 0.3
    cones = []
    s = 0.0
    stop_at = L - 9.0
    while s <= stop_at:
        p, d, _ = line.path.at(s)
        for side in (-1, 1):
            lat = W.BUS_HALF_WIDTH + c + cone_r
            near = [body for s2, body in sweep if abs(s2 - s) < 26]
            for _ in range(60):
                q = p + d.right() * (side * lat)
                short = c - (min(point_polygon_distance(q, body) for body in near) - cone_r)
                if short <= 0:
                    break
                lat += max(short, 0.02)
            if _clear_of_bays(q, parked_rects, cone_r + 0.3):
                cones.append(q)
        s += 3.0
    cone_objs = [obj(f"c{i}", tag="parkingfail", pos=(q.x, W.ROAD_TOP, q.z),
                     components=[box_collider(size=(2 * cone_r, 0.9, 2 * cone_r), center=(0, 0.45, 0))],
                     children=[obj("cone", pos=(0, 0.4, 0), scale=(0.5, 0.8, 0.5),
                                   components=[mesh("city_cone", shape="cylinder")]),
                               obj("foot", pos=(0, 0.03, 0), scale=(0.7, 0.06, 0.7),
                                   components=[mesh("city_cone")])])
                 for i, q in enumerate(cones)]
    kids.append(obj("cones", children=cone_objs))
    return obj(name, active=False, children=kids), line, markers


def _clear_of_bays(q, rects, margin):
    return all(point_polygon_distance(q, r) > margin for r in rects)


def _frange(a, b, step):
    n = int(math.floor((b - a) / step + 1e-9))
    return [a + i * step for i in range(n + 1)] + ([b] if (b - a) - n * step > 1e-6 else [])


def _people(name, line, s_stop):
    """The passengers waiting at a stop, shown once the stop is confirmed."""
    p, d = _pose(line, s_stop)
    side = (W.ROAD_HALF + 1.2 - W.INNER_LANE) if line.street_frames else (ROAD_HALF_OWN + 1.2 - LANE_OWN)
    c = p + d.right() * side
    kids = [obj(f"person{i}", pos=(0, 0.9, -2.4 + 1.2 * i), scale=(0.5, 1.8, 0.5),
                components=[mesh("city_people", shape="cylinder")]) for i in range(5)]
    return obj(name, pos=(c.x, W.ROAD_TOP, c.z), rot=(0, d.yaw(), 0), children=kids)


def _stop_ahead(name, line, s):
    """A bus-stop sign beside the road, shown when the bus drives through a cammcube volume."""
    p, d = _pose(line, min(s, line.path.length))
    side = (W.ROAD_HALF + 1.0 - W.INNER_LANE) if line.street_frames else (ROAD_HALF_OWN + 1.0 - LANE_OWN)
    c = p + d.right() * side
    return obj(name, pos=(c.x, W.ROAD_TOP, c.z), rot=(0, d.yaw(), 0),
               children=[obj("pole", pos=(0, 1.5, 0), scale=(0.12, 3, 0.12), components=[mesh("city_lamp_post")]),
                         obj("sign", pos=(0, 3.2, 0), scale=(0.1, 1.0, 1.0), components=[mesh("city_stop_sign")])])


SKIES = ["sky_dim", "sky_day", "sky_parking", "sky_evening"]


def _spawn_chooser():
    comp = {"type": "spoin", "skybox1": SKIES, "myplayer": "Bus", "city": "city",
            "mountains": "mountains", "trafic": "trafic"}
    for k in range(1, 11):
        comp[f"pk_sp{k}"] = f"markers/pk_sp{k}"
    for k in range(1, 11):
        comp[f"pr_sp{k}"] = f"markers/pr_sp{k}"
    return obj("spawn", components=[comp])


def build(levels, file_label, handmade):
    pk, pr, lines, markers, people, signs = [], [], {}, {}, [], []
    for o in handmade["markers"]:
        markers[o["name"]] = o
    people += handmade["city_stop/passenger"]
    signs += handmade["city_stop/stooop"]
    for k in range(1, 11):
        plan = levels[("pk", k)]
        if plan.handmade:
            pk.append(handmade[f"levels/pk_level{k}"])
            continue
        c, line, m, extras = pk_container(plan, f"{file_label}:{plan.line}")
        pk.append(c)
        lines[("pk", k)] = line
        markers.update(m)
        people.append(extras["people"])
        signs += extras["signs"]
    for k in range(1, 11):
        plan = levels[("pr", k)]
        if plan.handmade:
            pr.append(handmade[f"levels/pr_level{k}"])
            continue
        c, line, m = pr_container(plan, f"{file_label}:{plan.line}")
        pr.append(c)
        lines[("pr", k)] = line
        markers.update(m)
    order = [f"pk_sp{k}" for k in range(1, 11)] + [f"pr_sp{k}" for k in range(1, 11)] + \
        [f"sp{k}" for k in range(1, 13)] + ["re"]
    missing = [n for n in order if n not in markers]
    if missing:
        raise LevelError(f"{file_label}: no marker {', '.join(missing)} (level 3 needs six guards; "
                         f"the hand-made content gives sp7..sp12 and re)")
    city_stop = obj("city_stop", children=[obj("stooop", active=False, children=signs),
                                           obj("passenger", active=False, children=people)])
    return [obj("levels", children=pk + pr), obj("markers", children=[markers[n] for n in order]),
            city_stop, _spawn_chooser()], lines
