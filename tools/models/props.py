"""The city's props: street trees, lamp posts, the toll plaza's booths, canopy and barrier, and
the railway crossing's signs. Each is drawn many times, so each stays at a few hundred
triangles; origins stand on the ground unless a docstring says otherwise.

Trees and lamps wear the material their scene object names (the leaves' and the lamp lens's
colours come from there); their vertex colours only shade them. The rest wear vehicle_trim
(white), their colours in the vertices."""

import math
import random

from meshkit import Mesh, rgb

WHITE = (1, 1, 1, 1)
STEEL = rgb("#3b3f45")
CONCRETE = rgb("#a9a59c")
CREAM = rgb("#e9e4d6")
GLASS = rgb("#2c4458")
GLASS_TOP = rgb("#587890")
FRAME = rgb("#2a2d31")
RED = rgb("#c8191e")
BLUE = rgb("#1f4f96")
AMBER = rgb("#f0b020")


def _shade(k):
    return (k, k, k, 1)


def _orient(m):
    """Turns every triangle to face the way its corners' normals point, so the builders below
    need not mind the order they list corners in (the renderer culls back faces)."""
    for t in range(0, len(m.idx), 3):
        a, b, c = (m.pos[i] for i in m.idx[t:t + 3])
        u = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
        v = (c[0] - a[0], c[1] - a[1], c[2] - a[2])
        cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        n = [sum(m.nrm[i][k] for i in m.idx[t:t + 3]) for k in range(3)]
        if sum(cross[k] * n[k] for k in range(3)) < 0:
            m.idx[t + 1], m.idx[t + 2] = m.idx[t + 2], m.idx[t + 1]
    return m


def _lump(m, centre, radius, rng, squash=0.85, rings=4, segments=7, low=0.62, high=1.0):
    """A knobbly ball of leaves: a coarse sphere with its corners pushed in and out, darker
    underneath where the crown shades itself."""
    cx, cy, cz = centre
    rows = []
    for j in range(rings + 1):
        v = j / rings
        phi = math.pi * v
        row = []
        count = 1 if j in (0, rings) else segments
        for i in range(count):
            theta = 2 * math.pi * (i + 0.5 * (j % 2)) / segments
            r = radius * (rng.uniform(0.82, 1.12) if 0 < j < rings else 1.0)
            d = (math.sin(phi) * math.cos(theta), -math.cos(phi), math.sin(phi) * math.sin(theta))
            p = (cx + d[0] * r, cy + d[1] * r * squash, cz + d[2] * r)
            k = low + (high - low) * v
            row.append(m.vertex(p, d, (0, 0), _shade(k)))
        rows.append(row)
    for j in range(rings):
        a, b = rows[j], rows[j + 1]
        if len(a) == 1:
            for i in range(segments):
                m.idx += [a[0], b[(i + 1) % segments], b[i]]
        elif len(b) == 1:
            for i in range(segments):
                m.idx += [a[i], a[(i + 1) % segments], b[0]]
        else:
            for i in range(segments):
                i1 = (i + 1) % segments
                m.idx += [a[i], a[i1], b[i1], a[i], b[i1], b[i]]


def _tapered(m, base, r0, r1, height, c0, c1=None, segments=7, cap=False):
    """A tapered upright post: a trunk, a pole."""
    bx, by, bz = base
    c1 = c1 or c0
    for i in range(segments):
        a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        n0, n1 = (math.cos(a0), 0.1, math.sin(a0)), (math.cos(a1), 0.1, math.sin(a1))
        v = [m.vertex((bx + r0 * n0[0], by, bz + r0 * n0[2]), n0, (0, 0), c0),
             m.vertex((bx + r1 * n0[0], by + height, bz + r1 * n0[2]), n0, (0, 0), c1),
             m.vertex((bx + r1 * n1[0], by + height, bz + r1 * n1[2]), n1, (0, 0), c1),
             m.vertex((bx + r0 * n1[0], by, bz + r0 * n1[2]), n1, (0, 0), c0)]
        m.idx += [v[0], v[1], v[2], v[0], v[2], v[3]]
    if cap:
        pts = [(bx + r1 * math.cos(2 * math.pi * i / segments), by + height,
                bz + r1 * math.sin(2 * math.pi * i / segments)) for i in range(segments)]
        m.poly(pts, c1, normal=(0, 1, 0))


def _limb(m, a, b, r, c):
    """A branch from a to b: a four-sided tapering beam."""
    d = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
    length = math.sqrt(sum(x * x for x in d))
    f = (d[0] / length, d[1] / length, d[2] / length)
    up = (0, 1, 0) if abs(f[1]) < 0.9 else (1, 0, 0)
    s = (f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0])
    sl = math.sqrt(sum(x * x for x in s))
    s = (s[0] / sl, s[1] / sl, s[2] / sl)
    t = (f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0])
    ring = [(s, t), (t, (-s[0], -s[1], -s[2])), ((-s[0], -s[1], -s[2]), (-t[0], -t[1], -t[2])),
            ((-t[0], -t[1], -t[2]), s)]
    for u, w in ring:
        n = (u[0] + w[0], u[1] + w[1], u[2] + w[2])
        p = [tuple(a[i] + (u[i]) * r for i in range(3)), tuple(b[i] + u[i] * r * 0.5 for i in range(3)),
             tuple(b[i] + w[i] * r * 0.5 for i in range(3)), tuple(a[i] + w[i] * r for i in range(3))]
        m.poly(p, c, normal=n)


# ---- trees

def tree_broadleaf():
    """A street tree of about 6.5 m: a trunk forking into three limbs under a crown of seven
    lumps. Two models, trunk and crown, so that each wears its own material."""
    trunk, crown = Mesh(), Mesh()
    bark, bark_top = _shade(0.8), _shade(1.0)
    _tapered(trunk, (0, 0, 0), 0.2, 0.14, 3.0, bark, bark_top)
    for a, h in ((0.3, 4.3), (2.4, 4.6), (4.3, 4.1)):
        _limb(trunk, (0, 2.8, 0), (1.0 * math.cos(a), h, 1.0 * math.sin(a)), 0.1, bark_top)
    rng = random.Random(21)
    lumps = [((0, 4.7, 0), 1.45)]
    for k in range(5):
        a = 2 * math.pi * k / 5 + 0.4
        lumps.append(((1.1 * math.cos(a), 4.2 + 0.35 * (k % 2), 1.1 * math.sin(a)), 1.05))
    lumps.append(((0.2, 5.75, -0.15), 1.0))
    for c, r in lumps:
        _lump(crown, c, r, rng)
    return trunk, crown


def tree_conifer():
    """A conifer of about 8 m: five drooping tiers with ragged rims round a trunk."""
    trunk, crown = Mesh(), Mesh()
    _tapered(trunk, (0, 0, 0), 0.17, 0.06, 6.5, _shade(0.8), _shade(1.0), segments=6)
    tiers = [(1.2, 1.7, 3.4), (2.4, 1.45, 4.5), (3.6, 1.15, 5.6), (4.8, 0.85, 6.7), (5.9, 0.55, 7.9)]
    n = 9
    for t, (y0, r, y1) in enumerate(tiers):
        k0, k1 = 0.55 + 0.08 * t, 0.8 + 0.05 * t
        apex = crown.vertex((0, y1, 0), (0, 1, 0), (0, 0), _shade(min(1.0, k1 + 0.1)))
        rim = []
        for i in range(n):
            a = 2 * math.pi * (i + 0.5 * t) / n
            rr = r * (1.0 if i % 2 == 0 else 0.78)
            yy = y0 - (0.18 if i % 2 == 0 else 0.0)
            d = (math.cos(a), 0.55, math.sin(a))
            rim.append(crown.vertex((rr * d[0], yy, rr * d[2]), d, (0, 0), _shade(k0)))
        for i in range(n):
            crown.idx += [rim[i], apex, rim[(i + 1) % n]]
        # The underside, so the tier does not look hollow from below.
        under = [crown.vertex(crown.pos[v], (0, -1, 0), (0, 0), _shade(k0 * 0.7)) for v in rim]
        centre = crown.vertex((0, y0 + 0.25, 0), (0, -1, 0), (0, 0), _shade(k0 * 0.7))
        for i in range(n):
            crown.idx += [under[i], under[(i + 1) % n], centre]
    return trunk, crown


# ---- street lamps

LAMP_REACH = 1.6   # how far the head stands out from the pole, over the road
LAMP_HEIGHT = 7.0  # the lens's height


def street_lamp():
    """A lamp post whose arm reaches along +Z (towards the road) to a flat head; the lens is a
    model of its own (street_lamp_lens) so that it can wear a lit material."""
    m = Mesh()
    _tapered(m, (0, 0, 0), 0.17, 0.15, 0.6, STEEL, segments=8, cap=True)
    _tapered(m, (0, 0.6, 0), 0.1, 0.065, LAMP_HEIGHT - 0.3, STEEL, segments=8, cap=True)
    _limb(m, (0, LAMP_HEIGHT - 0.5, 0), (0, LAMP_HEIGHT + 0.12, LAMP_REACH - 0.3), 0.06, STEEL)
    _limb(m, (0, LAMP_HEIGHT - 0.05, 0), (0, LAMP_HEIGHT + 0.12, LAMP_REACH - 0.3), 0.045, STEEL)
    # The head: a shallow hood over the lens.
    z = LAMP_REACH
    m.box((0, LAMP_HEIGHT + 0.12, z), (0.38, 0.1, 0.8), STEEL)
    m.box((0, LAMP_HEIGHT + 0.2, z - 0.05), (0.3, 0.06, 0.6), rgb("#4a4f56"))
    m.box((0, LAMP_HEIGHT + 0.04, z), (0.4, 0.06, 0.84), FRAME, skip=("y-",))
    return m


def street_lamp_lens():
    """The lens under the lamp's head, centred on its origin; lit by its material."""
    m = Mesh()
    m.box((0, 0, 0), (0.32, 0.04, 0.68), WHITE, skip=("y+",))
    return m


# ---- the toll plaza

def toll_booth():
    """A cashier's booth, centred on its origin (1.2 m wide, 3 m high and long): glazed all
    round over a panelled base, a red band under an overhanging roof."""
    m = Mesh()
    hx, hz = 0.6, 1.5
    m.box((0, -1.35, 0), (2 * hx + 0.2, 0.3, 2 * hz + 0.2), CONCRETE)
    m.box((0, -0.7, 0), (2 * hx, 1.0, 2 * hz), CREAM, skip=("y-", "y+"))
    # The window band: glass with a lighter top, framed at the corners and midway.
    y0, y1 = -0.2, 0.95
    for sx in (-1, 1):
        x = sx * hx
        m.poly([(x, y0, -hz), (x, y0, hz), (x, y1, hz), (x, y1, -hz)][::sx], GLASS, normal=(sx, 0, 0))
        m.box((x + sx * 0.01, (y0 + y1) / 2, 0), (0.03, y1 - y0, 0.07), FRAME)
        m.box((x + sx * 0.04, y0 + 0.02, 0), (0.1, 0.04, 2 * hz), CREAM)  # the counter's sill
        m.box((x + sx * 0.005, y1 - 0.12, 0), (0.01, 0.18, 2 * hz - 0.1), GLASS_TOP)
    for sz in (-1, 1):
        z = sz * hz
        m.poly([(-hx, y0, z), (-hx, y1, z), (hx, y1, z), (hx, y0, z)][::sz], GLASS, normal=(0, 0, sz))
        m.box((0, y1 - 0.12, z + sz * 0.005), (2 * hx - 0.1, 0.18, 0.01), GLASS_TOP)
    for sx in (-1, 1):
        for sz in (-1, 1):
            m.box((sx * (hx - 0.03), (y0 + y1) / 2, sz * (hz - 0.03)), (0.07, y1 - y0, 0.07), FRAME)
    m.box((0, 1.12, 0), (2 * hx, 0.34, 2 * hz), RED, skip=("y-", "y+"))
    m.box((0, 1.38, 0), (2 * hx + 0.3, 0.18, 2 * hz + 0.3), CREAM)
    return m


GLYPHS = {"T": "111010010010010", "O": "111101101101111", "L": "100100100100111",
          " ": "000000000000000"}


def _letters(m, text, cx, cy, z, height, facing, colour):
    """Block letters on a plane facing +z (facing 1) or -z (-1), reading left to right."""
    px = height / 5
    width = len(text) * 4 * px - px
    for k, ch in enumerate(text):
        for i, b in enumerate(GLYPHS[ch]):
            if b != "1":
                continue
            col, row = i % 3, i // 3
            u = -width / 2 + (k * 4 + col) * px + px / 2
            x, y, h = cx - u * facing, cy + (2 - row) * px, px / 2
            m.poly([(x - h, y - h, z), (x + h, y - h, z), (x + h, y + h, z), (x - h, y + h, z)],
                   colour, normal=(0, 0, facing))


PLAZA_HALF = 7.4     # the booths' offset from the street's centre line
CANOPY_UNDER = 4.7   # clear of the double-decker


def toll_canopy():
    """The roof over the lanes, from booth to booth and a little beyond: four columns beside
    the booths, a deep fascia with a blue band and TOLL both ways, lamps underneath."""
    m = Mesh()
    hx, hz, top = PLAZA_HALF + 0.9, 3.0, CANOPY_UNDER + 0.8
    for sx in (-1, 1):
        for sz in (-1, 1):
            m.box((sx * PLAZA_HALF, CANOPY_UNDER / 2, sz * 2.2), (0.35, CANOPY_UNDER, 0.35), CONCRETE)
    m.box((0, CANOPY_UNDER + 0.02, 0), (2 * hx, 0.04, 2 * hz), _shade(0.82), skip=("y+",))
    m.box((0, top - 0.05, 0), (2 * hx, 0.1, 2 * hz), rgb("#8d9096"), skip=("y-",))
    for sz in (-1, 1):
        z = sz * hz
        m.poly([(-hx, CANOPY_UNDER, z), (-hx, top, z), (hx, top, z), (hx, CANOPY_UNDER, z)][::sz],
               _shade(0.95), normal=(0, 0, sz))
        m.box((0, CANOPY_UNDER + 0.3, z + sz * 0.01), (2 * hx, 0.26, 0.02), BLUE)
        m.box((0, CANOPY_UNDER + 0.62, z + sz * 0.012), (2.6, 0.3, 0.02), BLUE)
        _letters(m, "TOLL", 0, CANOPY_UNDER + 0.5, z + sz * 0.03, 0.26, sz, _shade(0.97))
    for sx in (-1, 1):
        x = sx * hx
        m.poly([(x, CANOPY_UNDER, -hz), (x, top, -hz), (x, top, hz), (x, CANOPY_UNDER, hz)][::sx],
               _shade(0.95), normal=(sx, 0, 0))
    # Light strips over each lane.
    for x in (-4.8, -1.6, 1.6, 4.8):
        m.box((x, CANOPY_UNDER - 0.02, 0), (0.25, 0.04, 2 * hz - 0.8), _shade(1.0), skip=("y+",))
    return m


def barrier_arm():
    """A barrier's arm along X from -0.5 to 0.5 (scaled to the lane), striped red and white."""
    m = Mesh()
    n = 12
    for i in range(n):
        x0 = -0.5 + i / n
        skip = tuple(s for s, keep in (("x-", i == 0), ("x+", i == n - 1)) if not keep)
        m.box((x0 + 0.5 / n, 0, 0), (1 / n, 1, 1), RED if i % 2 == 0 else _shade(0.96), skip=skip)
    return m


def barrier_post():
    """The barrier's cabinet at its pivot (1.1 m up): a red and white box on a plinth."""
    m = Mesh()
    m.box((0, 0.06, 0), (0.55, 0.12, 0.55), CONCRETE)
    m.box((0, 0.6, 0), (0.4, 0.96, 0.4), _shade(0.94))
    m.box((0, 0.95, 0), (0.42, 0.2, 0.42), RED)
    m.box((0, 1.1, 0), (0.44, 0.06, 0.44), FRAME)
    return m


# ---- the railway crossing

def _board(m, angle, y, z, colour, length=1.2, width=0.2):
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)
    hl, hw = length / 2, width / 2
    corners = [(-hl, -hw), (hl, -hw), (hl, hw), (-hl, hw)]
    pts = [(u * c - v * s, y + u * s + v * c, z) for u, v in corners]
    m.poly(pts[::-1], colour, normal=(0, 0, -1))
    m.poly([(p[0], p[1], p[2] + 0.03) for p in pts], colour, normal=(0, 0, 1))


LAMP_Y = 2.0


def crossing_sign():
    """The crossing's warning post facing -Z: a white cross with red edges over a pair of
    round lamps (unlit here; crossing_lamps lights them)."""
    m = Mesh()
    _tapered(m, (0, 0, 0), 0.06, 0.05, 3.3, _shade(0.9), segments=8, cap=True)
    for i in range(4):
        m.box((0, 0.4 + i * 0.5, -0.055), (0.125, 0.25, 0.01), RED)
    for ang in (35, -35):
        _board(m, ang, 2.95, -0.08, RED, 1.25, 0.24)
        _board(m, ang, 2.95, -0.095, _shade(0.97), 1.13, 0.14)
    m.box((0, LAMP_Y, -0.05), (1.0, 0.08, 0.06), FRAME)
    for sx in (-1, 1):
        x = sx * 0.4
        m.box((x, LAMP_Y, -0.08), (0.34, 0.34, 0.04), FRAME)
        m.box((x, LAMP_Y + 0.15, -0.2), (0.26, 0.03, 0.22), FRAME)
        m.box((x, LAMP_Y, -0.105), (0.2, 0.2, 0.01), rgb("#4a0b0b"))
    return m


def crossing_lamps():
    """The crossing sign's two lenses, lit (shown while a train passes)."""
    m = Mesh()
    for sx in (-1, 1):
        m.box((sx * 0.4, LAMP_Y, -0.115), (0.21, 0.21, 0.01), rgb("#ff2a14"))
    return m


def all_models():
    out = {}
    trunk, crown = tree_broadleaf()
    out["tree_broadleaf_trunk"], out["tree_broadleaf_crown"] = trunk, crown
    trunk, crown = tree_conifer()
    out["tree_conifer_trunk"], out["tree_conifer_crown"] = trunk, crown
    out["street_lamp"] = street_lamp()
    out["street_lamp_lens"] = street_lamp_lens()
    out["toll_booth"] = toll_booth()
    out["toll_canopy"] = toll_canopy()
    out["barrier_arm"] = barrier_arm()
    out["barrier_post"] = barrier_post()
    out["crossing_sign"] = crossing_sign()
    out["crossing_lamps"] = crossing_lamps()
    return {k: _orient(m) for k, m in out.items()}
