"""The six bus bodies and the parts they share. See __main__.py for the bus frame."""

import math

from meshkit import Mesh, rgb, rotate_x

HW = 1.27         # half the body's width
FRONT, REAR = 6.0, -6.0
BOTTOM = 0.32     # the skirt's lower edge
AXLES = (3.0, -3.0)
ARCH_R = 0.62
FRONT_DOOR = (4.15, 5.35)
MIDDLE_DOOR = (-0.55, 0.65)
EYE = (-0.6, 2.0, 4.55)  # the driver's eye, where the inside camera sits
DASH_TOP = 1.55
SPEEDO = (-0.42, DASH_TOP + 0.09, 5.4)  # the dial's centre
DIAL_TILT = 35                           # degrees its face leans back towards the driver
STEERING = (-0.6, DASH_TOP - 0.03, 4.98)  # the steering wheel's hub
STEERING_TILT = 55

PAINT = (1, 1, 1, 1)
SHADE = (0.62, 0.62, 0.62, 1)       # the paint, darker: a second tone
DARK = rgb("#141618")
RUBBER = rgb("#0c0c0d")
GREY = rgb("#6d7075")
LIGHT_GREY = rgb("#b9bcc0")
CHROME = rgb("#d6d9dc")
FLOOR = rgb("#4a4d52")
LINING = rgb("#c9c6bd")
CEILING = rgb("#e4e2dc")
DASH = rgb("#2a2c30")
TAIL_OFF = rgb("#5a0d0d")
AMBER_OFF = rgb("#8a5a12")
LENS_OFF = rgb("#d8d8d0")
SIGN_BACK = rgb("#0a0a0a")
SIGN_TEXT = rgb("#ffb020")
SKIN = [rgb("#e0b08c"), rgb("#a86e4a"), rgb("#f0c8a8"), rgb("#6b4630")]
CLOTHES = [rgb("#3a5a8a"), rgb("#8a3a3a"), rgb("#3a7a4a"), rgb("#cfc8b0"), rgb("#2a2a30"),
           rgb("#7a5a9a"), rgb("#c08a30")]


class BodyPlan:
    def __init__(self, name, height, sill, win_top, ws_bottom, roof_r=0.18, bay=1.45,
                 floor=0.38, pillar=DARK, seat=rgb("#2f4f8f"), route="42", decks=1,
                 sill2=None, win_top2=None, rear_window=True):
        self.name, self.height, self.sill, self.win_top = name, height, sill, win_top
        self.ws_bottom, self.roof_r, self.bay, self.floor = ws_bottom, roof_r, bay, floor
        self.pillar, self.seat, self.route, self.decks = pillar, seat, route, decks
        self.sill2, self.win_top2, self.rear_window = sill2, win_top2, rear_window


SPECS = [
    BodyPlan("city", 3.05, 1.2, 2.62, 0.95, seat=rgb("#2f4f8f"), route="42"),
    BodyPlan("coach", 3.5, 1.65, 3.0, 1.15, roof_r=0.32, bay=1.9, floor=1.05, seat=rgb("#7a2a30"),
         route="EXPRESS"),
    BodyPlan("school", 3.0, 1.3, 2.3, 1.0, roof_r=0.28, bay=0.78, pillar=PAINT, seat=rgb("#5a3a2a"),
         route="SCHOOL"),
    BodyPlan("electric", 3.15, 1.15, 2.65, 0.9, roof_r=0.22, bay=1.6, seat=rgb("#2f6f5a"), route="E1"),
    BodyPlan("retro", 3.05, 1.3, 2.45, 1.15, roof_r=0.55, bay=1.1, pillar=PAINT, seat=rgb("#8a6a2a"),
         route="7"),
    BodyPlan("double", 4.3, 1.2, 2.3, 0.95, roof_r=0.35, bay=1.35, seat=rgb("#8a2a2a"), route="12",
         decks=2, sill2=2.65, win_top2=3.85),
]


# ---- digits and letters for the destination signs: 3 x 5 blocks

GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001111", "E": "111100110100111", "X": "101101010101101",
    "P": "111101111100100", "R": "110101110101101", "S": "111100111001111",
    "C": "111100100100111", "H": "101101111101101", "O": "111101101101111",
    "L": "100100100100111", "D": "110101101101110", "N": "101111111111101",
    "B": "110101110101110", "U": "101101101101111", "T": "111010010010010",
    " ": "000000000000000",
}


def sign_text(m, text, cx, cy, z, height, facing=1, max_width=None, axis="z", colour=SIGN_TEXT):
    """Lit blocks spelling `text`, centred on (cx, cy), on a plane facing +z (facing 1), -z
    (facing -1) or, with axis 'x', facing +x."""
    px = height / 5
    width = len(text) * 4 * px - px
    if max_width and width > max_width:
        px *= max_width / width
        width = max_width
    x0 = -width / 2
    # Only the face that is read: a sign is seen from one side.
    shown = ("x+" if axis == "x" else ("z+" if facing > 0 else "z-"))
    skip = tuple(f for f in ("x+", "x-", "y+", "y-", "z+", "z-") if f != shown)
    for k, ch in enumerate(text):
        bits = GLYPHS.get(ch, GLYPHS[" "])
        for i, b in enumerate(bits):
            if b != "1":
                continue
            col, row = i % 3, i // 3
            u = x0 + (k * 4 + col) * px
            v = cy + (2 - row) * px * 0.9
            # Reading runs to the right of whoever faces the sign: -X seen from the front
            # (+Z facing), +X from behind, +Z for a sign facing +X.
            if axis == "z":
                x = cx - (u + px / 2) * facing
                m.box((x, v, z), (px * 0.8, px * 0.75, 0.01), colour, skip=skip)
            else:
                m.box((z, v, cx + u + px / 2), (0.01, px * 0.75, px * 0.8), colour, skip=skip)


# ---- the body

def _arch_bottom(z):
    """The skirt's lower edge at z: the road clearance, or the top of a wheel arch."""
    for a in AXLES:
        d = abs(z - a)
        if d < ARCH_R:
            return 0.5 + math.sqrt(ARCH_R ** 2 - d ** 2) + 0.02
    return BOTTOM


def _columns(right):
    """Z breakpoints of a side: around the arches in steps, and the door edges on the right."""
    zs = {REAR, FRONT}
    for a in AXLES:
        for i in range(9):
            zs.add(round(a - ARCH_R + i * ARCH_R * 2 / 8, 4))
    if right:
        zs.update(FRONT_DOOR)
        zs.update(MIDDLE_DOOR)
    return sorted(zs)


def _in_door(z0, z1):
    return any(z0 >= d0 - 1e-6 and z1 <= d1 + 1e-6 for d0, d1 in (FRONT_DOOR, MIDDLE_DOOR))


def _side(m, glass, s, sign, y_from, y_to, tone, doors):
    """One side's skirt from the arches up to y_to (the sill); `sign` 1 right, -1 left."""
    x = sign * HW
    zs = _columns(doors)
    for z0, z1 in zip(zs, zs[1:]):
        if doors and _in_door(z0, z1):
            continue
        bottom = max(y_from, _arch_bottom((z0 + z1) / 2)) if y_from <= BOTTOM + 1e-6 else y_from
        if bottom >= y_to:
            continue
        m.poly([(x, bottom, z0), (x, y_to, z0), (x, y_to, z1), (x, bottom, z1)], tone,
               normal=(sign, 0, 0))


def _window_band(m, glass, s, sign, y0, y1, doors, bay, z_front=5.35, z_rear=-5.75):
    """Pillars and panes between y0 and y1 along one side."""
    x = sign * HW
    pillar = 0.1
    # Pane edges: bays of about `bay` metres between the rear and the front pillar, with the
    # doors' edges as pillars too on the door side.
    edges = [z_rear, z_front]
    if doors:
        edges += list(FRONT_DOOR) + list(MIDDLE_DOOR)
    edges = sorted(set(edges))
    spans = []
    for a, b in zip(edges, edges[1:]):
        if doors and _in_door(a, b):
            continue
        n = max(1, round((b - a) / bay))
        for i in range(n):
            spans.append((a + (b - a) * i / n, a + (b - a) * (i + 1) / n))
    # Solid corner pieces at both ends.
    for a, b in ((REAR, z_rear), (z_front, FRONT)):
        m.poly([(x, y0, a), (x, y1, a), (x, y1, b), (x, y0, b)], PAINT, normal=(sign, 0, 0))
    for a, b in spans:
        m.poly([(x, y0, a), (x, y1, a), (x, y1, a + pillar / 2), (x, y0, a + pillar / 2)],
               s.pillar, normal=(sign, 0, 0))
        m.poly([(x, y0, b - pillar / 2), (x, y1, b - pillar / 2), (x, y1, b), (x, y0, b)],
               s.pillar, normal=(sign, 0, 0))
        gx = sign * (HW - 0.015)
        glass.poly([(gx, y0, a + pillar / 2), (gx, y1, a + pillar / 2), (gx, y1, b - pillar / 2),
                    (gx, y0, b - pillar / 2)], (1, 1, 1, 1), normal=(sign, 0, 0))
        # The same pane seen from inside.
        glass.poly([(gx, y0, a + pillar / 2), (gx, y1, a + pillar / 2), (gx, y1, b - pillar / 2),
                    (gx, y0, b - pillar / 2)], (1, 1, 1, 1), normal=(-sign, 0, 0))
    # Rubber lines under and over the band.
    for y in (y0, y1):
        m.box((x, y, 0), (0.02, 0.04, FRONT - REAR - 0.1), DARK)
    if doors:
        # Over the door openings: paint up to the band's top.
        pass


def _roof_section(s, y_base):
    r = s.roof_r
    pts = [(HW, y_base), (HW, s.height - r)]
    for i in range(1, 4):
        a = math.pi / 2 * i / 4
        pts.append((HW - r + r * math.cos(a), s.height - r + r * math.sin(a)))
    pts.append((HW - r, s.height))
    left = [(-x, y) for x, y in reversed(pts)]
    return pts + left


def _seat(trim, x, y, z, colour, facing=1):
    # Undersides are left out: nothing looks up at a seat.
    trim.box((x, y + 0.22, z), (0.44, 0.1, 0.44), colour, skip=("y-",))
    trim.box((x, y + 0.55, z - 0.2 * facing), (0.44, 0.6, 0.08), colour, skip=("y-",))
    trim.box((x, y + 0.1, z), (0.06, 0.22, 0.3), GREY, skip=("y-", "y+"))


def _person(trim, x, y, z, k, seated=True, facing=1):
    skin, cloth = SKIN[k % len(SKIN)], CLOTHES[(k * 3) % len(CLOTHES)]
    base = y + (0.3 if seated else 0.9)
    trim.box((x, base + 0.32, z - 0.04 * facing), (0.38, 0.55, 0.24), cloth)
    trim.box((x, base + 0.74, z - 0.02 * facing), (0.2, 0.24, 0.22), skin)
    trim.box((x, base + 0.87, z - 0.04 * facing), (0.21, 0.06, 0.23), CLOTHES[k % 3 + 4])
    if seated:
        trim.box((x, base + 0.08, z + 0.2 * facing), (0.36, 0.14, 0.42), CLOTHES[(k + 4) % 7])


def _interior(trim, s, floor, ceiling, z_front_limit, deck=0):
    """Floor, lining, ceiling, seats and passengers of one deck."""
    trim.poly([(-HW + 0.04, floor, REAR + 0.1), (-HW + 0.04, floor, z_front_limit),
               (HW - 0.04, floor, z_front_limit), (HW - 0.04, floor, REAR + 0.1)], FLOOR,
              normal=(0, 1, 0))
    # Its underside, so the arches and open doors do not look up into the seats.
    trim.poly([(-HW + 0.04, floor - 0.02, REAR + 0.1), (-HW + 0.04, floor - 0.02, z_front_limit),
               (HW - 0.04, floor - 0.02, z_front_limit), (HW - 0.04, floor - 0.02, REAR + 0.1)],
              RUBBER, normal=(0, -1, 0))
    trim.poly([(-HW + 0.04, ceiling, REAR + 0.1), (-HW + 0.04, ceiling, FRONT - 0.1),
               (HW - 0.04, ceiling, FRONT - 0.1), (HW - 0.04, ceiling, REAR + 0.1)], CEILING,
              normal=(0, -1, 0))
    # The inner lining below the windows, facing in, so the inside view has walls.
    sill = s.sill if deck == 0 else s.sill2
    for sign in (-1, 1):
        x = sign * (HW - 0.03)
        trim.poly([(x, floor, REAR + 0.05), (x, sill, REAR + 0.05), (x, sill, FRONT - 0.05),
                   (x, floor, FRONT - 0.05)], LINING, normal=(-sign, 0, 0))
    k = deck * 7
    z = -5.35
    while z < 3.7:
        for side in (-1, 1):
            if side > 0 and deck == 0 and any(d0 - 0.5 < z < d1 + 0.3 for d0, d1 in (MIDDLE_DOOR,)):
                continue
            for x in (side * 0.95, side * 0.5):
                _seat(trim, x, floor, z, s.seat)
                k += 1
                if (k * 7) % 5 == 0:
                    _person(trim, x, floor, z, k)
        z += 0.82
    # Poles by the doors.
    if deck == 0:
        for zp in (FRONT_DOOR[0] - 0.15, MIDDLE_DOOR[0] - 0.1, MIDDLE_DOOR[1] + 0.1):
            trim.cylinder_y((HW - 0.35, (floor + ceiling) / 2, zp), 0.02, ceiling - floor,
                            rgb("#e0c020"), segments=6)


def _cockpit(trim, lamps, s):
    """The driver's seat and the driver. The dashboard, the dial, the steering wheel, the
    needle and the gear lamps are models of their own, shared by every body."""
    trim.box((-0.6, 1.05, 4.3), (0.5, 0.12, 0.5), rgb("#303238"))
    trim.box((-0.6, 1.45, 4.05), (0.5, 0.75, 0.1), rgb("#303238"))
    trim.box((-0.6, 0.72, 4.3), (0.2, 0.55, 0.2), GREY)
    trim.box((-0.6, 1.42, 4.2), (0.42, 0.6, 0.26), rgb("#23406a"))   # torso, uniform
    trim.box((-0.6, 1.86, 4.28), (0.2, 0.24, 0.22), SKIN[0])         # head, behind the eye
    trim.box((-0.6, 1.99, 4.27), (0.24, 0.06, 0.26), rgb("#1a2a48"))  # cap
    for sx in (-0.8, -0.4):
        trim.box((sx, 1.42, 4.62), (0.09, 0.09, 0.6), rgb("#23406a"))  # arms to the wheel
        trim.box((sx, 1.0, 4.6), (0.14, 0.14, 0.6), rgb("#202226"))  # thighs
    # The windscreen's pillars and header rail seen from inside, framing the driver's view.
    top = s.win_top
    for sx in (-1, 1):
        trim.box((sx * (HW - 0.08), (s.ws_bottom + top) / 2, FRONT - 0.05),
                 (0.08, top - s.ws_bottom, 0.06), rgb("#50545b"))
    trim.box((0, top + 0.04, FRONT - 0.07), (2 * HW - 0.1, 0.1, 0.1), rgb("#3a3d43"))


def _prism_x(m, profile, x0, x1, c, top_c=None):
    """A prism along X from the convex outline `profile` [(z, y), ...], anticlockwise with z
    to the right and y up; faces whose normal points up take `top_c`."""
    n = len(profile)
    for i in range(n):
        (za, ya), (zb, yb) = profile[i], profile[(i + 1) % n]
        dz, dy = zb - za, yb - ya
        ln = math.hypot(dz, dy)
        nrm = (0, -dz / ln, dy / ln)
        col = top_c if top_c and nrm[1] > 0.5 else c
        m.poly([(x1, ya, za), (x1, yb, zb), (x0, yb, zb), (x0, ya, za)], col, normal=nrm)
    m.poly([(x1, y, z) for z, y in profile[::-1]], c, normal=(1, 0, 0))
    m.poly([(x0, y, z) for z, y in profile], c, normal=(-1, 0, 0))


def _in_dial_plane(local):
    """A point given in the dial's plane (x right, y up the face, z into the dash) in the bus
    frame."""
    a = math.radians(DIAL_TILT)
    x, y, z = local
    return (SPEEDO[0] + x, SPEEDO[1] + y * math.cos(a) - z * math.sin(a),
            SPEEDO[2] + y * math.sin(a) + z * math.cos(a))


def _ring(m, r0, r1, z, c, segments=40):
    """A flat ring in the XY plane at depth z, facing -Z (towards the driver)."""
    for i in range(segments):
        a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        m.poly([(r0 * math.cos(a0), r0 * math.sin(a0), z), (r0 * math.cos(a1), r0 * math.sin(a1), z),
                (r1 * math.cos(a1), r1 * math.sin(a1), z), (r1 * math.cos(a0), r1 * math.sin(a0), z)],
               c, normal=(0, 0, -1))


def _disc(m, r, z, c, segments=40):
    m.poly([(r * math.cos(-2 * math.pi * i / segments), r * math.sin(-2 * math.pi * i / segments), z)
            for i in range(segments)], c, normal=(0, 0, -1))


def _to_dial(mesh):
    """Places a mesh built in the dial's plane into the bus frame."""
    return rotate_x(mesh, DIAL_TILT).transformed(
        lambda p: (p[0] + SPEEDO[0], p[1] + SPEEDO[1], p[2] + SPEEDO[2]), lambda n: n)


DIAL_R = 0.095
GEAR_X = (-0.74, -0.67, -0.60)   # the gear lamps D, N, R, left of the dial
PANEL = rgb("#4a4f57")


def dashboard():
    """The dashboard across the cab: a sloping top under the windscreen, the instrument
    panel leaning back towards the driver with the dial's bezel and the gear display's
    frame, a hood over it, the ticket machine right of the driver. Mid greys, so that its
    shape reads in the cab's shade."""
    m = Mesh()
    x0, x1 = -HW + 0.05, HW - 0.05
    _prism_x(m, [(5.43, 1.05), (5.95, 1.05), (5.95, 1.5), (5.62, 1.56), (5.43, 1.52)], x0, x1,
             rgb("#555a62"), top_c=rgb("#363a40"))
    # The instrument panel: a slab in the dial's plane from left of the wheel to the dial.
    panel = Mesh()
    panel.box((-0.12, -0.005, 0.03), (0.5, 0.25, 0.04), PANEL)
    # Its hood: a lip over the top, shading the dial.
    panel.box((-0.12, 0.13, -0.012), (0.52, 0.02, 0.085), rgb("#33363c"))
    # The dial's bezel: a bright ring proud of the panel, and a dark well inside it.
    _ring(panel, DIAL_R, DIAL_R + 0.016, 0.004, rgb("#c8ccd2"))
    _ring(panel, DIAL_R + 0.016, DIAL_R + 0.024, 0.008, rgb("#70757d"))
    # The gear display's dark frame.
    gx0, gx1 = GEAR_X[0] - SPEEDO[0] - 0.04, GEAR_X[-1] - SPEEDO[0] + 0.04
    panel.box(((gx0 + gx1) / 2, 0, 0.006), (gx1 - gx0, 0.09, 0.008), rgb("#23262b"))
    m.extend(_to_dial(panel))
    # Binnacle under the panel, from the dashboard's top to the panel's foot.
    m.box((SPEEDO[0] - 0.12, 1.55, 5.5), (0.5, 0.1, 0.2), rgb("#4e535b"))
    # The ticket machine and the door buttons' panel, right of the driver.
    m.box((0.25, DASH_TOP - 0.15, 5.35), (0.3, 0.3, 0.25), rgb("#5c6068"))
    m.box((0.25, DASH_TOP + 0.005, 5.35), (0.22, 0.012, 0.16), rgb("#2a3a4a"))
    for i, c in enumerate(("#3fb24a", "#d03a2a", "#e8c020")):
        m.box((0.6 + 0.07 * i, DASH_TOP + 0.015, 5.52), (0.045, 0.02, 0.045), rgb(c))
    return m


def dial():
    """The speedometer's face (0 to the dial's top over 240 degrees, ticks in white) and the
    gear display's unlit letters; drawn unlit, so they read by day and night alike."""
    face = Mesh()
    _disc(face, DIAL_R, 0.0, rgb("#16191d"))
    for i in range(25):
        a = math.radians(210 - 10 * i)  # from lower left clockwise to lower right
        major = i % 4 == 0
        r1 = DIAL_R - 0.006
        r0 = r1 - (0.022 if major else 0.011)
        w = 0.006 if major else 0.003
        ca, sa = math.cos(a), math.sin(a)
        px, py = -sa * w / 2, ca * w / 2
        face.poly([(r1 * ca - px, r1 * sa - py, -0.001), (r1 * ca + px, r1 * sa + py, -0.001),
                   (r0 * ca + px, r0 * sa + py, -0.001), (r0 * ca - px, r0 * sa - py, -0.001)][::-1],
                  rgb("#f0f0e8") if major else rgb("#a8aab0"), normal=(0, 0, -1))
    # The red zone at the top of the scale.
    for i in range(4):
        a0, a1 = math.radians(-30 + 10 * i), math.radians(-20 + 10 * i)
        r0, r1 = DIAL_R - 0.01, DIAL_R - 0.004
        face.poly([(r0 * math.cos(a0), r0 * math.sin(a0), -0.0015),
                   (r0 * math.cos(a1), r0 * math.sin(a1), -0.0015),
                   (r1 * math.cos(a1), r1 * math.sin(a1), -0.0015),
                   (r1 * math.cos(a0), r1 * math.sin(a0), -0.0015)], rgb("#c02818"), normal=(0, 0, -1))
    # Unlit gear letters: the lit one is drawn over them by its own lamp.
    for k, g in enumerate("DNR"):
        face.extend(_letter(g, rgb("#50545a"), 0.055), offset=(GEAR_X[k] - SPEEDO[0], 0, 0.0))
    return _to_dial(face)


def _letter(letter, colour, height, z=-0.001):
    m = Mesh()
    px = height / 5
    for i, b in enumerate(GLYPHS[letter]):
        if b == "1":
            col, row = i % 3, i // 3
            m.box(((col - 1) * px, (2 - row) * px, z), (px * 0.92, px * 0.92, 0.002), colour)
    return m


def _front(m, trim, glass, lamps, s):
    z = FRONT
    # Lower panel and the windscreen's frame.
    m.poly([(-HW, BOTTOM, z), (HW, BOTTOM, z), (HW, s.ws_bottom, z), (-HW, s.ws_bottom, z)], PAINT,
           normal=(0, 0, 1))
    top = s.win_top if s.decks == 1 else s.win_top
    for x0, x1 in ((-HW, -HW + 0.12), (HW - 0.12, HW)):
        m.poly([(x0, s.ws_bottom, z), (x1, s.ws_bottom, z), (x1, top, z), (x0, top, z)], s.pillar
               if s.pillar != PAINT else DARK, normal=(0, 0, 1))
    gz = z + 0.005
    ws = [(-HW + 0.12, s.ws_bottom, gz), (HW - 0.12, s.ws_bottom, gz), (HW - 0.12, top, gz),
          (-HW + 0.12, top, gz)]
    glass.poly(ws, (1, 1, 1, 1), normal=(0, 0, 1))
    glass.poly(ws, (1, 1, 1, 1), normal=(0, 0, -1))
    if s.name == "retro":
        m.box((0, (s.ws_bottom + top) / 2, z + 0.01), (0.08, top - s.ws_bottom, 0.03), DARK)
    # Bumper, grille, number plate, lamps.
    trim.box((0, BOTTOM + 0.14, z + 0.05), (2 * HW, 0.28, 0.12),
             CHROME if s.name == "retro" else rgb("#202226"))
    trim.box((0, BOTTOM + 0.4, z + 0.02), (0.52, 0.12, 0.02), rgb("#f2f2ea"))
    trim.box((0, BOTTOM + 0.4, z + 0.025), (0.44, 0.07, 0.01), rgb("#202020"))
    for sx in (-1, 1):
        if s.name == "retro":
            # Round lamps in chrome rings.
            for dx in (-0.12, 0.12):
                ring = Mesh()
                ring.cylinder_x((0, 0, 0), 0.11, 0.03, CHROME, segments=12)
                ring = ring.transformed(lambda p: (p[2], p[1], p[0]), lambda n: (n[2], n[1], n[0]))
                trim.extend(ring, offset=(sx * 0.9 + dx, 0.72, z + 0.01))
                lens = Mesh()
                lens.cylinder_x((0, 0, 0), 0.085, 0.03, rgb("#e8eef0"), segments=12)
                lens = lens.transformed(lambda p: (p[2], p[1], p[0]), lambda n: (n[2], n[1], n[0]))
                lamps.extend(lens, offset=(sx * 0.9 + dx, 0.72, z + 0.025))
        else:
            lamps.box((sx * 0.9, 0.72, z + 0.02), (0.42, 0.2, 0.03), rgb("#e8eef0"))
            trim.box((sx * 0.9, 0.72, z + 0.01), (0.5, 0.28, 0.02), DARK)
        trim.box((sx * 1.12, 0.92, z + 0.02), (0.18, 0.1, 0.02), AMBER_OFF)
    if s.name == "school":
        # Red and amber warning lamps at the roof's corners.
        for sx in (-0.95, -0.7, 0.7, 0.95):
            trim.box((sx, s.height - 0.35, z + 0.02), (0.14, 0.14, 0.04),
                     TAIL_OFF if abs(sx) > 0.8 else AMBER_OFF)
    # The destination sign over the windscreen.
    sy0 = top + 0.05
    sy1 = (s.height - 0.12) if s.decks == 1 else (s.sill2 - 0.05)
    lamps.box((0, (sy0 + sy1) / 2, z + 0.012), (2 * HW - 0.5, sy1 - sy0, 0.01), SIGN_BACK)
    sign_text(lamps, s.route, 0, (sy0 + sy1) / 2 - 0.09, z + 0.02, min(0.22, (sy1 - sy0) * 0.6),
              max_width=2 * HW - 0.7)
    if s.decks == 2:
        # The upper deck's front windows.
        u0, u1 = s.sill2, s.win_top2
        m.poly([(-HW, s.win_top, z), (HW, s.win_top, z), (HW, u0, z), (-HW, u0, z)], PAINT,
               normal=(0, 0, 1))
        for x0, x1 in ((-HW, -HW + 0.12), (-0.05, 0.05), (HW - 0.12, HW)):
            m.poly([(x0, u0, z), (x1, u0, z), (x1, u1, z), (x0, u1, z)], DARK, normal=(0, 0, 1))
        for x0, x1 in ((-HW + 0.12, -0.05), (0.05, HW - 0.12)):
            pane = [(x0, u0, gz), (x1, u0, gz), (x1, u1, gz), (x0, u1, gz)]
            glass.poly(pane, (1, 1, 1, 1), normal=(0, 0, 1))
            glass.poly(pane, (1, 1, 1, 1), normal=(0, 0, -1))
        m.poly([(-HW, u1, z), (HW, u1, z), (HW, s.height - s.roof_r, z), (-HW, s.height - s.roof_r, z)],
               PAINT, normal=(0, 0, 1))
    # Mirrors on arms, ahead of the front corners.
    for sx in (-1, 1):
        trim.box((sx * (HW + 0.12), 2.25, FRONT - 0.05), (0.26, 0.04, 0.04), DARK)
        trim.box((sx * (HW + 0.26), 1.95, FRONT + 0.02), (0.06, 0.6, 0.04), DARK)
        trim.box((sx * (HW + 0.26), 1.82, FRONT + 0.1), (0.22, 0.42, 0.06), rgb("#2c2f34"))
        trim.box((sx * (HW + 0.26), 1.82, FRONT + 0.065), (0.18, 0.36, 0.01), rgb("#a8b8c8"))


PLATES = {"city": "CB 042", "coach": "CB 108", "school": "CB 215", "electric": "CB 311",
          "retro": "CB 007", "double": "CB 412"}


def _pipe_z(m, centre, radius, length, c, segments=8):
    """A pipe along Z (an exhaust)."""
    p = Mesh()
    p.cylinder_x((0, 0, 0), radius, length, c, segments=segments, caps=(False, True))
    p = p.transformed(lambda q: (q[2], q[1], q[0]), lambda n: (n[2], n[1], n[0]))
    m.extend(p, offset=centre)


def _louvres(m, trim, cx, cy, w, h, z, n, colour, vertical=False, facing=-1):
    """A vent: a dark recess crossed by n slats standing proud of it, on a face at z facing
    -z (or, with facing 0, on a side face at x = z facing outwards from the middle)."""
    if facing == 0:
        sx = 1 if z > 0 else -1
        trim.box((z + sx * 0.004, cy, cx), (0.01, h, w), RUBBER)
        for i in range(n):
            y = cy - h / 2 + (i + 0.5) * h / n
            m.box((z + sx * 0.015, y, cx), (0.02, h / n * 0.45, w - 0.04), colour)
        return
    trim.box((cx, cy, z - 0.004), (w, h, 0.01), RUBBER)
    for i in range(n):
        if vertical:
            x = cx - w / 2 + (i + 0.5) * w / n
            m.box((x, cy, z - 0.018), (w / n * 0.45, h - 0.04, 0.022), colour)
        else:
            y = cy - h / 2 + (i + 0.5) * h / n
            m.box((cx, y, z - 0.018), (w - 0.04, h / n * 0.45, 0.022), colour)


def _grille(trim, cx, cy, w, h, z, n, colour):
    """A dark grille of n bars standing proud of its recess, facing -z (trim, not paint)."""
    _louvres(trim, trim, cx, cy, w, h, z, n, colour)


def _frame(trim, x0, x1, y0, y1, z, t, c):
    """Four strips round a pane, at depth z (the pane stays clear to see through)."""
    trim.box(((x0 + x1) / 2, y0 - t / 2, z), (x1 - x0 + 2 * t, t, 0.02), c)
    trim.box(((x0 + x1) / 2, y1 + t / 2, z), (x1 - x0 + 2 * t, t, 0.02), c)
    trim.box((x0 - t / 2, (y0 + y1) / 2, z), (t, y1 - y0, 0.02), c)
    trim.box((x1 + t / 2, (y0 + y1) / 2, z), (t, y1 - y0, 0.02), c)


def _rear_pane(trim, glass, x0, x1, y0, y1, z, holes):
    holes.append((x0, x1, y0, y1))
    _frame(trim, x0, x1, y0, y1, z - 0.008, 0.07, RUBBER)
    pane = [(x1, y0, z - 0.006), (x0, y0, z - 0.006), (x0, y1, z - 0.006), (x1, y1, z - 0.006)]
    glass.poly(pane, (1, 1, 1, 1), normal=(0, 0, -1))
    glass.poly(pane, (1, 1, 1, 1), normal=(0, 0, 1))


def _panel_with_holes(m, x0, x1, y0, y1, z, holes):
    """A painted face at z facing -z from x0..x1, y0..y1, open where the panes are."""
    ys = sorted({y0, y1} | {h[2] for h in holes} | {h[3] for h in holes})
    for ya, yb in zip(ys, ys[1:]):
        cuts = sorted((h[0], h[1]) for h in holes if h[2] <= ya and h[3] >= yb)
        x = x0
        for a, b in cuts + [(x1, x1)]:
            if a > x + 1e-6:
                m.poly([(a, ya, z), (x, ya, z), (x, yb, z), (a, yb, z)], PAINT, normal=(0, 0, -1))
            x = max(x, b)


def _rear(m, trim, glass, lamps, s):
    """The face the player follows all game: window in its rubber frame, engine lid and
    vents (none on the electric bus), lamp clusters, plate, bumper, exhaust, route number.
    The lamp clusters stay where the shared lit lamps (lamp_states) cover them."""
    z = REAR
    top = s.win_top if s.decks == 1 else s.win_top2
    holes = []
    # The skirt's darker band round the back too, and rubber on the corners.
    band = 0.7 if s.name == "retro" else 0.5
    m.poly([(HW, BOTTOM, z - 0.003), (-HW, BOTTOM, z - 0.003), (-HW, band, z - 0.003),
            (HW, band, z - 0.003)], SHADE, normal=(0, 0, -1))
    for sx in (-1, 1):
        trim.box((sx * (HW - 0.01), (BOTTOM + s.height) / 2, z + 0.01),
                 (0.045, s.height - BOTTOM - 0.1, 0.045), DARK)
    inner = HW - 0.32
    if s.name == "school":
        # The emergency door in the middle, glazed above, and a pane each side of it.
        _frame(trim, -0.45, 0.45, 0.5, top - 0.05, z - 0.004, 0.03, DARK)
        _rear_pane(trim, glass, -0.36, 0.36, 1.3, top - 0.15, z - 0.006, holes)
        for sx in (-1, 1):
            _rear_pane(trim, glass, min(sx * 0.62, sx * 1.1), max(sx * 0.62, sx * 1.1), 1.55,
                       top - 0.15, z, holes)
        trim.box((0.32, 1.0, z - 0.03), (0.06, 0.3, 0.04), CHROME)   # the door's handle
        sign_text(trim, "SCHOOL BUS", 0, top + 0.16, z - 0.012, 0.16, facing=-1,
                  max_width=2 * HW - 0.5, colour=DARK)
        for sx in (-0.95, -0.7, 0.7, 0.95):
            trim.box((sx, s.height - 0.3, z - 0.02), (0.15, 0.15, 0.04),
                     TAIL_OFF if abs(sx) > 0.8 else AMBER_OFF)
            trim.box((sx, s.height - 0.2, z - 0.06), (0.17, 0.03, 0.08), DARK)
    elif s.rear_window:
        w0 = (s.sill + 0.55) if s.decks == 1 else s.sill2
        w1 = top - 0.12
        if s.name == "coach":
            w0 = s.sill + 0.35
        if s.name == "retro":
            # Two panes with a pillar between, as the old bodies had.
            _rear_pane(trim, glass, -inner, -0.06, w0, w1, z, holes)
            _rear_pane(trim, glass, 0.06, inner, w0, w1, z, holes)
        else:
            _rear_pane(trim, glass, -inner, inner, w0, w1, z, holes)
        # The high brake lamp's housing along the window's top (its lit lens is shared).
        trim.box((0, 2.5, z - 0.012), (0.68, 0.1, 0.02), DARK)
        if s.decks == 2:
            # The lower deck's small back window over the engine.
            _rear_pane(trim, glass, -inner, inner, s.win_top - 0.55, s.win_top - 0.08, z, holes)
    _panel_with_holes(m, -HW, HW, BOTTOM, top, z, holes)
    # The engine lid with its vents; the electric bus has a plain panel with a charging flap.
    lid_top = 1.62 if s.name == "double" else 1.55
    for y in (0.52, lid_top):
        trim.box((0, y, z - 0.004), (1.82, 0.02, 0.008), DARK)
    for sx in (-1, 1):
        trim.box((sx * 0.91, (0.52 + lid_top) / 2, z - 0.004), (0.02, lid_top - 0.52, 0.008), DARK)
    if s.name == "electric":
        m.box((0.55, 1.3, z - 0.008), (0.32, 0.26, 0.012), SHADE)
        trim.box((0.55, 1.3, z - 0.012), (0.22, 0.16, 0.01), rgb("#2a8a50"))
        trim.box((0, 1.05, z - 0.01), (1.3, 0.05, 0.01), rgb("#2a9a5a"))
        sign_text(trim, "E", -0.5, 1.2, z - 0.012, 0.14, facing=-1, colour=CHROME)
    elif s.name == "retro":
        _louvres(m, trim, 0, 1.05, 1.2, 0.6, z, 11, SHADE, vertical=True)
        trim.box((0, 1.45, z - 0.02), (0.5, 0.05, 0.03), CHROME)
    elif s.name != "school":
        h = 0.5 if s.name != "coach" else 0.6
        _grille(trim, 0, 0.84 + h / 2, 1.5, h, z, 7, rgb("#3a3d42"))
        trim.box((0, 1.42, z - 0.02), (0.36, 0.06, 0.02), CHROME)  # the maker's badge
    # Engine air intakes on both sides behind the rear arch (not on the electric bus).
    if s.name not in ("electric", "school"):
        for sx in (-1, 1):
            _louvres(m, trim, -5.25, 0.85, 0.8, 0.5, sx * HW, 5, SHADE, facing=0)
    # The lamp clusters: housings round the lenses, which the lit lamps cover when on.
    for sx in (-1, 1):
        x = sx * 1.07
        trim.box((x, 1.09, z - 0.008), (0.28, 0.6, 0.016), DARK)
        trim.box((x, 1.09, z - 0.012), (0.3, 0.62, 0.004), CHROME if s.name == "retro" else GREY)
        trim.box((x, 1.3, z - 0.02), (0.2, 0.12, 0.02), AMBER_OFF)
        trim.box((x, 1.12, z - 0.02), (0.2, 0.18, 0.02), TAIL_OFF)
        trim.box((x, 0.88, z - 0.02), (0.2, 0.12, 0.02), LENS_OFF)
        lamps.box((x, 0.99, z - 0.025), (0.2, 0.07, 0.02), rgb("#7a1010"))
    # Number plate with its lamp, on the lid's foot.
    trim.box((0, 0.73, z - 0.014), (0.56, 0.15, 0.02), DARK)
    trim.box((0, 0.73, z - 0.022), (0.52, 0.12, 0.01), rgb("#f2f2ea"))
    sign_text(trim, PLATES[s.name], 0, 0.71, z - 0.028, 0.07, facing=-1, max_width=0.46,
              colour=rgb("#15161a"))
    trim.box((0, 0.815, z - 0.03), (0.2, 0.025, 0.05), DARK)
    # Bumper: a wrap-round bar with a rubber top, reflectors at its ends, the exhaust under it.
    bar = CHROME if s.name == "retro" else rgb("#202226")
    trim.box((0, BOTTOM + 0.14, z - 0.07), (2 * HW + 0.04, 0.28, 0.14), bar)
    trim.box((0, BOTTOM + 0.29, z - 0.07), (2 * HW + 0.02, 0.03, 0.15), RUBBER)
    for sx in (-1, 1):
        trim.box((sx * (HW + 0.01), BOTTOM + 0.14, z + 0.12), (0.04, 0.28, 0.3), bar)
        trim.box((sx * 0.98, BOTTOM + 0.15, z - 0.145), (0.18, 0.06, 0.01), rgb("#a01010"))
    if s.name != "electric":
        _pipe_z(trim, (0.7, BOTTOM - 0.06, z + 0.1), 0.055, 0.35, rgb("#3a3a3c"))
        trim.box((0.7, BOTTOM - 0.06, z - 0.075), (0.07, 0.07, 0.01), RUBBER)
    # Route number at the back, in a framed box on the roof's end.
    if s.name != "school":
        text = s.route if len(s.route) <= 3 else s.route[:1]
        width = 0.9
        if s.name == "coach":
            text, width = s.route, 1.7
        trim.box((0, top + 0.2, z - 0.006), (width + 0.08, 0.34, 0.012), DARK)
        lamps.box((0, top + 0.2, z - 0.014), (width, 0.28, 0.01), SIGN_BACK)
        sign_text(lamps, text, 0, top + 0.11, z - 0.022, 0.2, facing=-1, max_width=width - 0.1)


def _hatch(trim, x, y, z):
    """A roof hatch: a frame and a raised smoked lid."""
    trim.box((x, y + 0.03, z), (0.8, 0.06, 0.8), GREY)
    trim.box((x, y + 0.08, z + 0.02), (0.66, 0.05, 0.62), rgb("#3c4652"))
    trim.box((x, y + 0.11, z - 0.3), (0.5, 0.02, 0.03), LIGHT_GREY)


def _cooler(trim, y, z, w, d, fans=2):
    """A roof air-conditioning unit: a box with a lid, its fans' grilles and side louvres."""
    trim.box((0, y + 0.14, z), (w, 0.28, d), LIGHT_GREY)
    trim.box((0, y + 0.285, z), (w - 0.1, 0.02, d - 0.1), rgb("#a8abb0"))
    for k in range(fans):
        fz = z - d / 4 + k * d / 2 if fans > 1 else z
        trim.cylinder_y((0, y + 0.3, fz), min(w, d / fans) * 0.32, 0.02, RUBBER, segments=10)
        trim.box((0, y + 0.312, fz), (min(w, d / fans) * 0.62, 0.01, 0.03), GREY)
        trim.box((0, y + 0.312, fz), (0.03, 0.01, min(w, d / fans) * 0.62), GREY)
    for sx in (-1, 1):
        for i in range(4):
            trim.box((sx * (w / 2 + 0.005), y + 0.07 + i * 0.05, z), (0.01, 0.02, d - 0.2), GREY)


def _roof_extras(m, trim, s):
    top = s.height
    if s.name == "city":
        _cooler(trim, top, -3.0, 1.8, 2.4)
        _hatch(trim, 0, top, 1.2)
        _hatch(trim, 0, top, -5.0)
        trim.box((0, top + 0.06, 2.8), (0.8, 0.12, 0.8), GREY)
    elif s.name == "coach":
        _cooler(trim, top, -4.6, 1.6, 1.9)
        for z in (-1.8, 1.8):
            _hatch(trim, 0, top, z)
    elif s.name == "electric":
        for z0, z1 in ((-5.2, -2.2), (-1.9, 1.1), (1.4, 3.6)):
            trim.box((0, top + 0.17, (z0 + z1) / 2), (1.9, 0.34, z1 - z0), rgb("#d0d3d6"))
            trim.box((0, top + 0.345, (z0 + z1) / 2), (1.7, 0.01, z1 - z0 - 0.2), rgb("#9aa0a6"))
            # Seams between the cells' lids and the cooling fins along the sides.
            for k in range(1, int((z1 - z0) / 0.75)):
                trim.box((0, top + 0.352, z0 + k * 0.75), (1.72, 0.01, 0.03), GREY)
            for i in range(int((z1 - z0) / 0.5)):
                trim.box((HW - 0.35, top + 0.17, z0 + 0.25 + i * 0.5), (0.01, 0.2, 0.3), GREY)
                trim.box((-HW + 0.35, top + 0.17, z0 + 0.25 + i * 0.5), (0.01, 0.2, 0.3), GREY)
        # Orange high-voltage ducts from the packs forward, and the charging rails.
        for sx in (-0.75, 0.75):
            trim.box((sx, top + 0.05, -0.5), (0.08, 0.08, 9.2), rgb("#e07818"))
        for sx in (-0.4, 0.4):
            trim.box((sx, top + 0.42, 4.6), (0.06, 0.06, 1.2), CHROME)
            for zz in (4.1, 5.1):
                trim.box((sx, top + 0.2, zz), (0.05, 0.4, 0.05), GREY)
        trim.box((0, top - 0.05, 4.5), (1.6, 0.1, 1.0), LIGHT_GREY)
    elif s.name == "retro":
        trim.box((0, top + 0.02, 4.4), (0.7, 0.05, 0.5), CHROME)
        for z in (-4.2, -1.2, 1.8):
            m.box((0, top + 0.05, z), (0.6, 0.1, 0.5), PAINT)
            trim.box((0, top + 0.05, z - 0.26), (0.5, 0.07, 0.02), DARK)
    elif s.name == "school":
        _hatch(trim, 0, top, 0)
        _hatch(trim, 0, top, -4)
    elif s.name == "double":
        _cooler(trim, top, -4.4, 1.5, 1.6, fans=1)
        _hatch(trim, 0, top, 0.5)
        _hatch(trim, 0, top, 3.5)


def _side_details(m, trim, lamps, s):
    # Wheel wells: dark inner walls so the arches do not look into the bus.
    for a in AXLES:
        for sign in (-1, 1):
            trim.box((sign * 0.82, 0.72, a), (0.02, 0.84, 2 * ARCH_R), RUBBER)
            trim.box((sign * (HW - 0.22), 1.13, a), (0.44, 0.02, 2 * ARCH_R), RUBBER)
    if s.name == "school":
        for y in (0.65, 0.95, s.sill - 0.08):
            for sign in (-1, 1):
                m.box((sign * (HW + 0.005), y, 0), (0.02, 0.05, FRONT - REAR - 0.2), DARK)
        # The stop arm folded on the left side.
        trim.box((-HW - 0.03, 1.45, 4.0), (0.02, 0.45, 0.45), rgb("#b01010"))
    elif s.name == "coach":
        # Luggage bay doors: dark seams in the skirt.
        for sign in (-1, 1):
            for zc in (-1.6, 0.0, 1.6) if sign < 0 else (-1.6, 1.6):
                for dz in (-0.7, 0.7):
                    m.box((sign * (HW + 0.004), 1.0, zc + dz), (0.01, 1.0, 0.03), DARK)
                m.box((sign * (HW + 0.004), 0.52, zc), (0.01, 0.03, 1.4), DARK)
    elif s.name == "retro":
        for sign in (-1, 1):
            trim.box((sign * (HW + 0.01), s.sill - 0.02, 0), (0.02, 0.06, FRONT - REAR - 0.1), CHROME)
            trim.box((sign * (HW + 0.01), 0.7, 0), (0.02, 0.04, FRONT - REAR - 0.1), CHROME)
    # Side route sign by the front door, and a lit indicator repeater's housing.
    lamps.box((HW + 0.012, s.win_top - 0.2, 3.85), (0.01, 0.25, 0.6), SIGN_BACK)
    sign_text(lamps, s.route[:3], 3.85, s.win_top - 0.29, HW + 0.02, 0.16, axis="x")
    for sign in (-1, 1):
        trim.box((sign * (HW + 0.01), 0.85, 4.4), (0.02, 0.08, 0.16), AMBER_OFF)


def body_parts(s):
    body, trim, glass, lamps = Mesh(), Mesh(), Mesh(), Mesh()
    for sign in (-1, 1):
        doors = sign > 0
        _side(body, glass, s, sign, BOTTOM, s.sill, PAINT, doors)
        _window_band(body, glass, s, sign, s.sill, s.win_top, doors, s.bay)
        if s.decks == 2:
            x = sign * HW
            body.poly([(x, s.win_top, REAR), (x, s.sill2, REAR), (x, s.sill2, FRONT),
                       (x, s.win_top, FRONT)], PAINT, normal=(sign, 0, 0))
            _window_band(body, glass, s, sign, s.sill2, s.win_top2, False, s.bay,
                         z_front=5.85, z_rear=-5.85)
        # Over the door openings the band's top is paint from the door top up.
        if doors:
            for d0, d1 in (FRONT_DOOR, MIDDLE_DOOR):
                pass
    roof_base = s.win_top if s.decks == 1 else s.win_top2
    body.extrude_z(_roof_section(s, roof_base), REAR, FRONT, PAINT)
    # A darker skirt band, and the second tone on the retro bus.
    for sign in (-1, 1):
        x = sign * (HW + 0.003)
        zs = _columns(sign > 0)
        band = (BOTTOM, 0.5) if s.name != "retro" else (BOTTOM, 0.7)
        for z0, z1 in zip(zs, zs[1:]):
            if sign > 0 and _in_door(z0, z1):
                continue
            b = _arch_bottom((z0 + z1) / 2)
            if b >= band[1]:
                continue
            body.poly([(x, b, z0), (x, band[1], z0), (x, band[1], z1), (x, b, z1)], SHADE,
                      normal=(sign, 0, 0))
    _front(body, trim, glass, lamps, s)
    _rear(body, trim, glass, lamps, s)
    _roof_extras(body, trim, s)
    _side_details(body, trim, lamps, s)
    if s.decks == 1:
        _interior(trim, s, s.floor, s.win_top - 0.02, 5.9)
    else:
        _interior(trim, s, s.floor, s.win_top - 0.02, 5.9)
        _interior(trim, s, s.win_top + 0.12, s.win_top2 + 0.1, 5.9, deck=1)
    _cockpit(trim, lamps, s)
    return body, trim, glass, lamps


def SPEEDO_AT(s=None):
    return SPEEDO


def gear_at(k):
    """Where the gear lamps D, N, R (k = 0, 1, 2) sit, left of the dial."""
    return _in_dial_plane((GEAR_X[k] - SPEEDO[0], 0, -0.004))


# ---- shared parts

def wheel():
    """Tyre and rims, axle along X, centred: the same both ways round, so no wheel is turned."""
    m = Mesh()
    m.cylinder_x((0, 0, 0), 0.5, 0.3, RUBBER, segments=16, caps=(False, False))
    m.cylinder_x((0, 0, 0), 0.46, 0.32, RUBBER, segments=16, smooth=False, caps=(False, False))
    for sx in (-1, 1):
        x = sx * 0.16
        m.cylinder_x((x, 0, 0), 0.33, 0.01, LIGHT_GREY, segments=16, caps=(sx < 0, sx > 0))
        m.cylinder_x((x + sx * 0.01, 0, 0), 0.12, 0.03, GREY, segments=8, caps=(sx < 0, sx > 0))
        for i in range(8):
            a = 2 * math.pi * i / 8
            m.box((x + sx * 0.006, 0.22 * math.sin(a), 0.22 * math.cos(a)), (0.004, 0.07, 0.07), DARK)
        for i in range(6):
            a = 2 * math.pi * i / 6
            m.box((x + sx * 0.026, 0.08 * math.sin(a), 0.08 * math.cos(a)), (0.012, 0.025, 0.025),
                  CHROME)
        # The tyre's sidewall ring between tyre and rim.
        ring = Mesh()
        n = 16
        for i in range(n):
            a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
            pts = [(x, 0.33 * math.sin(a0), 0.33 * math.cos(a0)), (x, 0.5 * math.sin(a0), 0.5 * math.cos(a0)),
                   (x, 0.5 * math.sin(a1), 0.5 * math.cos(a1)), (x, 0.33 * math.sin(a1), 0.33 * math.cos(a1))]
            ring.poly(pts, rgb("#1c1c1e"), normal=(sx, 0, 0))
        m.extend(ring)
    return m


def door_leaf():
    """One leaf of a door: 0.6 m along Z, 1 m high (scaled to the opening), origin at the
    middle of its foot. Frame, glass and a rubber edge; opaque, so it needs no sorting."""
    m = Mesh()
    m.box((0, 0.5, 0), (0.04, 1.0, 0.6), rgb("#2b2d31"))
    m.box((0.022, 0.55, 0), (0.005, 0.82, 0.46), rgb("#26384a"))
    m.box((-0.022, 0.55, 0), (0.005, 0.82, 0.46), rgb("#26384a"))
    m.box((0.025, 0.5, 0.29), (0.01, 1.0, 0.02), RUBBER)
    m.box((0.025, 0.5, -0.29), (0.01, 1.0, 0.02), RUBBER)
    return m


def steering_wheel():
    """Rim, spokes and hub in the wheel's plane (XY), column along -Z: turned about Z."""
    m = Mesh()
    n, r = 32, 0.23
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        p = [(r * math.cos(a0), r * math.sin(a0)), (r * math.cos(a1), r * math.sin(a1))]
        q = [((r - 0.035) * math.cos(a0), (r - 0.035) * math.sin(a0)),
             ((r - 0.035) * math.cos(a1), (r - 0.035) * math.sin(a1))]
        c = rgb("#2c2e33")
        for z, nz in ((0.018, 1), (-0.018, -1)):
            m.poly([(q[0][0], q[0][1], z), (p[0][0], p[0][1], z), (p[1][0], p[1][1], z),
                    (q[1][0], q[1][1], z)], c, normal=(0, 0, nz))
        mid = (a0 + a1) / 2
        m.poly([(p[0][0], p[0][1], -0.018), (p[0][0], p[0][1], 0.018), (p[1][0], p[1][1], 0.018),
                (p[1][0], p[1][1], -0.018)], c, normal=(math.cos(mid), math.sin(mid), 0))
    for a in (math.radians(-90), math.radians(10), math.radians(170)):
        cx, cy = 0.11 * math.cos(a), 0.11 * math.sin(a)
        m.box((cx, cy, 0.0), (0.05 + 0.14 * abs(math.cos(a)), 0.05 + 0.14 * abs(math.sin(a)), 0.02),
              rgb("#545961"))
    m.box((0, 0, 0.01), (0.1, 0.1, 0.05), rgb("#545961"))
    m.box((0, 0, 0.15), (0.05, 0.05, 0.28), rgb("#545961"))
    m.box((0, 0.205, -0.02), (0.04, 0.03, 0.01), rgb("#c02020"))  # the top mark shows the turn
    return m


def needle():
    """The speedometer's needle: from its pivot up, in the dial's plane (XY), turned about Z."""
    m = Mesh()
    m.box((0, 0.035, 0), (0.007, 0.08, 0.004), rgb("#ff3a10"))
    _disc(m, 0.011, -0.003, rgb("#9aa0a8"), segments=16)  # the hub's cap over the pivot
    return m


def gear_lamp(letter):
    """The lit letter of a gear on a plate of its colour, facing the driver (-Z)."""
    colour = {"D": rgb("#40ff70"), "N": rgb("#ffffff"), "R": rgb("#ff5040")}[letter]
    m = Mesh()
    m.box((0, 0, 0), (0.062, 0.08, 0.002), tuple(0.22 * c for c in colour[:3]) + (1,))
    m.extend(_letter(letter, colour, 0.055, z=-0.002))
    return m


def lamp_states():
    """The lit lamps, in the bus frame: each is shown by the game when it is on."""
    brake, left, right, reverse, head = Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
    red, amber, white = rgb("#ff2a1a"), rgb("#ffa010"), rgb("#f4f8ff")
    for sx in (-1, 1):
        brake.box((sx * 1.07, 1.12, REAR - 0.03), (0.21, 0.19, 0.02), red)
        reverse.box((sx * 1.07, 0.88, REAR - 0.03), (0.21, 0.13, 0.02), white)
        ind = left if sx < 0 else right
        ind.box((sx * 1.07, 1.3, REAR - 0.03), (0.21, 0.13, 0.02), amber)
        ind.box((sx * 1.12, 0.92, FRONT + 0.03), (0.19, 0.11, 0.02), amber)
        ind.box((sx * (HW + 0.02), 0.85, 4.4), (0.02, 0.09, 0.17), amber)
        head.box((sx * 0.9, 0.72, FRONT + 0.03), (0.43, 0.21, 0.02), rgb("#ffffff"))
    brake.box((0, 2.5, REAR - 0.03), (0.6, 0.05, 0.02), red)
    return {"bus_brake_lamps": brake, "bus_indicator_left": left, "bus_indicator_right": right,
            "bus_reverse_lamps": reverse, "bus_head_lamps": head}


def all_models():
    out = {}
    for s in SPECS:
        body, trim, glass, lamps = body_parts(s)
        out[f"bus_{s.name}_body"] = body
        out[f"bus_{s.name}_trim"] = trim
        out[f"bus_{s.name}_glass"] = glass
        out[f"bus_{s.name}_lamps"] = lamps
    out["bus_wheel"] = wheel()
    out["bus_door_leaf"] = door_leaf()
    out["bus_steering_wheel"] = steering_wheel()
    out["bus_needle"] = needle()
    out["bus_dashboard"] = dashboard()
    out["bus_dial"] = dial()
    for g in ("D", "N", "R"):
        out[f"bus_gear_{g}"] = gear_lamp(g)
    out.update(lamp_states())
    return out
