"""The lay-out every part of the generator shares: the road grid and its junctions, the toll
plazas, the railway crossing, the parking lot, and the bus's size.

The city is a grid of junctions B1..F5 (columns B to F from west to east, rows 1 to 5 from
south to north), 280 m apart. Column D is the avenue of pick-and-drop level 1, hand-made and
kept as it stands: it runs north along x = 0 from the parking lot (D0) past toll plaza 4, the
cross street at z = 200 (row 2), the railway crossing at z = 290 and the cross streets at
z = 480 and 760 (rows 3 and 4) to its arrival at z = 880. The railway runs east-west between two tunnel mouths, so the avenue is the
only street that crosses it. Traffic keeps to the right; streets have two lanes each way.
"""

from .geometry import V

SPACING = 280.0
COLUMNS = "BCDEF"
ROWS = 5
COLUMN_X = {c: (i - 2) * SPACING for i, c in enumerate(COLUMNS)}
ROW_Z = {r: -80.0 + (r - 1) * SPACING for r in range(1, ROWS + 1)}

ROAD_HALF = 8.0     # half the width of a street: two 4 m lanes each way
INNER_LANE = 2.0    # the bus's lane: its centre this far right of the street's centre line
OUTER_LANE = 6.0    # the traffic's lane
SIDEWALK = 4.0
ROAD_TOP = 0.02     # the street surface stands this much above the ground
SETBACK = 14.0      # buildings start this far from a street's centre line

# How tightly the bus's line turns at a junction; a 12 m bus needs about 9 m at walking pace.
TURN_RADIUS_RIGHT = 13.0
TURN_RADIUS_LEFT = 16.0

# The bus as the generator places things around it (the city bus of the vehicle package):
# its rear axle follows the line, the body runs from 3 m behind it to 9 m ahead.
BUS_HALF_WIDTH = 1.275
BUS_BEHIND_AXLE = 3.0
BUS_AHEAD_OF_AXLE = 9.0
BUS_AXLE_TO_MIDDLE = 3.0
BUS_COM_BEHIND_MIDDLE = 0.5
BUS_COM_HEIGHT = 0.85

# The railway: along z = RAIL_Z between the tunnel mouths at x = +-RAIL_HALF, crossing the
# avenue (D2-D3) where the hand-made crossing stands (gameplay_road.json's road_crossing; the
# tool reads its place from there, see use_crossing_from); its arms close the avenue south of
# the track.
RAIL_Z = 320.0
RAIL_HALF = 232.0
CROSSING = ("D2", "D3")

# Toll plazas, one per barrier the toll behaviour opens: the street a level drives through it
# (from, to), with the barrier at `along` metres from `from` (the middle when None). Plaza 4
# is level 1's, hand-made at z = 125 on the avenue. A plaza spans its whole street, so no
# other route and no traffic uses these streets.
PLAZAS = {
    1: ("F2", "E2", None),
    2: ("B2", "B3", None),
    3: ("E3", "F3", None),
    4: ("D1", "D2", 205.0),
    5: ("C2", "C3", None),
    6: ("F2", "F3", None),
    7: ("E2", "E3", None),
    8: ("B4", "B5", None),
    9: ("C2", "B2", None),
}
# Level 1's hand-made traffic drives both cross streets of the avenue, rows 2 and 3, between
# x = -196 and 196, keeping left and turning back short of the avenue. No generated route
# drives along those streets; the levels that cross the railway come down the avenue from D4
# and arrive short of D2.
HANDMADE_TRAFFIC_STREETS = {frozenset(p) for p in (("C2", "D2"), ("D2", "E2"), ("C3", "D3"), ("D3", "E3"))}
# The barrier each pick-and-drop level opens (the toll behaviour's table).
LEVEL_BARRIER = {1: 4, 2: 1, 3: 3, 4: 2, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9}
TOLL_VOLUME_BEFORE = 7.0   # the toll volume stands this far before the barrier
PLAZA_HALF_WIDTH = 7.4     # booths stand this far either side of the street's centre line

# The parking lot, south of the city at the avenue's end: its middle, and half its size. The
# hand-made parking level 1 sits in its north-east part.
LOT_CENTRE = V(0.0, -470.0)
LOT_HALF = 110.0
LOT_ENTRANCE = V(0.0, LOT_CENTRE.z + LOT_HALF)


def junctions():
    out = {}
    for c in COLUMNS:
        for r in range(1, ROWS + 1):
            out[f"{c}{r}"] = V(COLUMN_X[c], ROW_Z[r])
    return out


def streets():
    """The streets as (from, to) pairs, each once, west to east and south to north."""
    out = []
    for ci, c in enumerate(COLUMNS):
        for r in range(1, ROWS + 1):
            if ci + 1 < len(COLUMNS):
                out.append((f"{c}{r}", f"{COLUMNS[ci + 1]}{r}"))
            if r < ROWS:
                out.append((f"{c}{r}", f"{c}{r + 1}"))
    return out


JUNCTIONS = junctions()
STREETS = streets()
STREET_SET = {frozenset(s) for s in STREETS}
# The avenue's last part, from the lot to D1: a street no level's route uses.
LOT_STREET = (LOT_ENTRANCE, JUNCTIONS["D1"])


def is_street(a, b):
    return frozenset((a, b)) in STREET_SET


class Frame:
    """A street seen from one end: `along` metres from `a` towards `b`, `across` metres to
    the right of the centre line."""

    def __init__(self, a, b):
        self.a, self.b = a, b
        self.start = JUNCTIONS[a]
        self.end = JUNCTIONS[b]
        self.length = (self.end - self.start).length()
        self.dir = (self.end - self.start).norm()
        self.right = self.dir.right()
        self.yaw = self.dir.yaw()

    def at(self, along, across=0.0):
        return self.start + self.dir * along + self.right * across


def plaza_on(a, b):
    """The barrier of the plaza on the street a-b (either way), or None."""
    for barrier, (pa, pb, _) in PLAZAS.items():
        if {pa, pb} == {a, b}:
            return barrier
    return None


def plaza_place(barrier):
    """The plaza's frame (in its driving direction) and the barrier's distance along it."""
    a, b, along = PLAZAS[barrier]
    f = Frame(a, b)
    return f, f.length / 2 if along is None else along


def keep_clear_zones():
    """Ground rectangles (x0, z0, x1, z1) where no building, tree or parked car may stand:
    around the toll plazas, the railway and its tunnel mouths, and the parking lot."""
    zones = []
    for barrier in PLAZAS:
        f, along = plaza_place(barrier)
        pts = [f.at(along + s, l) for s in (-40, 25) for l in (-ROAD_HALF - 5, ROAD_HALF + 5)]
        zones.append((min(p.x for p in pts), min(p.z for p in pts),
                      max(p.x for p in pts), max(p.z for p in pts)))
    zones.append((-RAIL_HALF - 40, RAIL_Z - 22, RAIL_HALF + 40, RAIL_Z + 22))
    zones.append((LOT_CENTRE.x - LOT_HALF - 20, LOT_CENTRE.z - LOT_HALF - 20,
                  LOT_CENTRE.x + LOT_HALF + 20, LOT_CENTRE.z + LOT_HALF + 20))
    return zones


def in_zones(p, zones, margin=0.0):
    return any(x0 - margin <= p.x <= x1 + margin and z0 - margin <= p.z <= z1 + margin
               for x0, z0, x1, z1 in zones)


def use_crossing_from(scene_objects):
    """Takes the railway's place from the hand-made crossing among a scene file's objects."""
    global RAIL_Z
    for o in scene_objects:
        if o.get("name") == "road_crossing":
            RAIL_Z = float(o["position"][2])
            return
    raise ValueError("no road_crossing in the road scene file")
