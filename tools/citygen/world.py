"""The lay-out every part of the generator shares: the road grid and its junctions, the toll
plazas, the railway crossing, the parking lot, and the bus's size.

The city is a grid of junctions A1..E5 (columns A to E from west to east, rows 1 to 5 from
south to north), 200 m apart, with a district east of the railway (F1..F4) reached over one
level crossing on the road E2-F2. Traffic keeps to the right; roads have two lanes each way.
"""

from .geometry import V

SPACING = 200.0
COLUMNS = "ABCDE"
ROWS = 5
EAST_X = 1100.0   # column F, the district beyond the railway
EAST_ROWS = 4
RAIL_X = 950.0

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

# Toll plazas: on a street, serving one direction (from -> to), three booths whose barriers
# are numbered as the toll behaviour's animators. Booth lanes lie this far right of the
# street's centre line; the carriageway widens to PLAZA_WIDE_EDGE over PLAZA_HALF_LENGTH on
# each side of the plaza's middle.
PLAZAS = {
    "P1": ("C4", "C5", (1, 2, 3)),
    "P2": ("F2", "F3", (4, 5, 6)),
    "P3": ("A2", "A3", (7, 8, 9)),
}
BOOTH_LANES = (4.0, 10.0, 16.0)
ISLANDS = (1.0, 7.0, 13.0, 19.0)
ISLAND_WIDTH = 1.5
ISLAND_HALF_LENGTH = 10.0
PLAZA_WIDE_EDGE = 22.0
PLAZA_HALF_LENGTH = 72.0
PLAZA_TAPER = 36.0       # length of the bus's shift from its lane into the booth lane
PLAZA_STRAIGHT = 24.0    # straight in the booth lane on each side of the barrier
# The barrier each pick-and-drop level opens (the toll behaviour's table).
LEVEL_BARRIER = {1: 4, 2: 1, 3: 3, 4: 2, 5: 5, 6: 6, 7: 7, 8: 8, 9: 9}

CROSSING = ("E2", "F2")

# The parking lot, west of the city: its middle, and half its size.
LOT_CENTRE = V(-420.0, 300.0)
LOT_HALF = 110.0


def junctions():
    out = {}
    for ci, c in enumerate(COLUMNS):
        for r in range(1, ROWS + 1):
            out[f"{c}{r}"] = V(ci * SPACING, (r - 1) * SPACING)
    for r in range(1, EAST_ROWS + 1):
        out[f"F{r}"] = V(EAST_X, (r - 1) * SPACING)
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
    for r in range(1, EAST_ROWS):
        out.append((f"F{r}", f"F{r + 1}"))
    out.append(CROSSING)
    return out


JUNCTIONS = junctions()
STREETS = streets()
STREET_SET = {frozenset(s) for s in STREETS}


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
    """The plaza a drive from a to b passes in its direction, or None."""
    for name, (pa, pb, barriers) in PLAZAS.items():
        if (pa, pb) == (a, b):
            return name
    return None


def plaza_of_barrier(barrier):
    for name, (_, _, barriers) in PLAZAS.items():
        if barrier in barriers:
            return name, barriers.index(barrier)
    raise KeyError(barrier)


def plaza_streets():
    return {frozenset((a, b)) for a, b, _ in PLAZAS.values()}


def keep_clear_zones():
    """Ground rectangles (x0, z0, x1, z1) where no building, tree or parked car may stand:
    the widened carriageways of the plazas and the railway corridor."""
    zones = []
    for pa, pb, _ in PLAZAS.values():
        f = Frame(pa, pb)
        mid = f.length / 2
        pts = [f.at(mid + s, l) for s in (-PLAZA_HALF_LENGTH - 10, PLAZA_HALF_LENGTH + 10)
               for l in (-ROAD_HALF - 2, PLAZA_WIDE_EDGE + SIDEWALK + 4)]
        zones.append((min(p.x for p in pts), min(p.z for p in pts),
                      max(p.x for p in pts), max(p.z for p in pts)))
    zones.append((RAIL_X - 30, -1e9, RAIL_X + 30, 1e9))
    return zones


def in_zones(p, zones, margin=0.0):
    return any(x0 - margin <= p.x <= x1 + margin and z0 - margin <= p.z <= z1 + margin
               for x0, z0, x1, z1 in zones)
