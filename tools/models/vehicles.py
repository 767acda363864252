"""Traffic cars, the train and the aircraft.

A car is two models: `car_KIND_paint` (white where the paint goes, worn with the car's paint
material) and `car_KIND_trim` (wheels, windows, lamps, bumpers, in their own colours). The
car frame: origin on the road under the middle, Z forward; 4.2 m long like the old cars."""

import math

from meshkit import Mesh, rgb

PAINT = (1, 1, 1, 1)
RUBBER = rgb("#101012")
RIM = rgb("#a8acb0")
GLASS = rgb("#1d2a38")
DARK = rgb("#1a1b1e")
HEAD = rgb("#e8ecf0")
TAIL = rgb("#9a1410")
AMBER = rgb("#c07818")


def _section(half_w, y0, y1, chamfer):
    return [(half_w, y0), (half_w, y1 - chamfer), (half_w - chamfer, y1), (-half_w + chamfer, y1),
            (-half_w, y1 - chamfer), (-half_w, y0)]


def _car_wheels(trim, half_track, axles, r=0.33):
    for z in axles:
        for sx in (-1, 1):
            trim.cylinder_x((sx * half_track, r, z), r, 0.22, RUBBER, segments=10, cap_color=RUBBER)
            trim.cylinder_x((sx * (half_track + 0.112), r, z), r * 0.6, 0.005, RIM, segments=10)


def _cabin(paint, trim, half_w, y0, y1, z0, z1, rake_f, rake_r, inset=0.12):
    """A glasshouse: pillars in paint over a dark glass band, raked front and back."""
    hw = half_w - inset
    # Glass faces (trim), slightly inside the pillars.
    f0, f1 = (z1, y0), (z1 - rake_f, y1)
    r0, r1 = (z0, y0), (z0 + rake_r, y1)
    # Sides.
    for sx in (-1, 1):
        x = sx * hw
        trim.poly([(x, y0, r0[0]), (x, y1, r1[0]), (x, y1, f1[0]), (x, y0, f0[0])], GLASS,
                  normal=(sx, 0, 0))
        # B pillar.
        mid = (z0 + z1) / 2 + 0.1
        paint.box((x + sx * 0.005, (y0 + y1) / 2, mid), (0.02, y1 - y0, 0.1), PAINT)
    # Windscreen and rear window.
    trim.poly([(-hw, y0, f0[0]), (hw, y0, f0[0]), (hw, y1, f1[0]), (-hw, y1, f1[0])], GLASS,
              normal=(0, rake_f, y1 - y0))
    trim.poly([(hw, y0, r0[0]), (-hw, y0, r0[0]), (-hw, y1, r1[0]), (hw, y1, r1[0])], GLASS,
              normal=(0, rake_r, -(y1 - y0)))
    # Roof.
    paint.poly([(-hw, y1, r1[0]), (hw, y1, r1[0]), (hw, y1, f1[0]), (-hw, y1, f1[0])], PAINT,
               normal=(0, 1, 0))


def _lamps(trim, half_w, y, z_front, z_rear):
    for sx in (-1, 1):
        trim.box((sx * (half_w - 0.25), y, z_front + 0.01), (0.34, 0.13, 0.03), HEAD)
        trim.box((sx * (half_w - 0.06), y, z_front + 0.01), (0.08, 0.1, 0.03), AMBER)
        trim.box((sx * (half_w - 0.2), y + 0.05, z_rear - 0.01), (0.3, 0.14, 0.03), TAIL)
    trim.box((0, y - 0.22, z_front + 0.03), (2 * half_w - 0.05, 0.14, 0.06), DARK)
    trim.box((0, y - 0.2, z_rear - 0.03), (2 * half_w - 0.05, 0.14, 0.06), DARK)
    trim.box((0, y - 0.08, z_front + 0.02), (0.5, 0.1, 0.01), rgb("#f0f0e8"))


def car(kind):
    paint, trim = Mesh(), Mesh()
    if kind == "hatch":
        hw, length, y0, y1 = 0.85, 3.9, 0.25, 0.92
        paint.extrude_z(_section(hw, y0, y1, 0.12), -length / 2, length / 2, PAINT)
        _cabin(paint, trim, hw, y1, 1.45, -length / 2 + 0.05, length / 2 - 1.15, 0.55, 0.2)
        axles = (1.25, -1.25)
    elif kind == "saloon":
        hw, length, y0, y1 = 0.88, 4.3, 0.25, 0.88
        paint.extrude_z(_section(hw, y0, y1, 0.1), -length / 2, length / 2, PAINT)
        _cabin(paint, trim, hw, y1, 1.38, -length / 2 + 0.85, length / 2 - 1.3, 0.6, 0.5)
        axles = (1.4, -1.35)
    elif kind == "taxi":
        hw, length, y0, y1 = 0.88, 4.3, 0.25, 0.88
        paint.extrude_z(_section(hw, y0, y1, 0.1), -length / 2, length / 2, PAINT)
        _cabin(paint, trim, hw, y1, 1.38, -length / 2 + 0.85, length / 2 - 1.3, 0.6, 0.5)
        trim.box((0, 1.46, 0.0), (0.6, 0.16, 0.25), rgb("#f4d020"))
        trim.box((0, 1.46, 0.126), (0.4, 0.08, 0.01), DARK)
        for sx in (-1, 1):
            trim.box((sx * (hw + 0.006), 0.7, 0), (0.01, 0.08, 3.0), DARK)
        axles = (1.4, -1.35)
    elif kind == "van":
        hw, length, y0, y1 = 0.92, 4.3, 0.3, 1.15
        paint.extrude_z(_section(hw, y0, y1, 0.08), -length / 2, length / 2 - 0.9, PAINT)
        paint.extrude_z(_section(hw, y0, y1 - 0.2, 0.12), length / 2 - 0.9, length / 2, PAINT)
        # The box body over the cab's belt line, and the cab's glass in front.
        paint.extrude_z(_section(hw, y1, 2.15, 0.1), -length / 2, length / 2 - 1.2, PAINT)
        trim.poly([(-hw + 0.06, y1 - 0.2, length / 2 - 0.9), (hw - 0.06, y1 - 0.2, length / 2 - 0.9),
                   (hw - 0.06, 2.0, length / 2 - 1.2), (-hw + 0.06, 2.0, length / 2 - 1.2)], GLASS,
                  normal=(0, 0.3, 1))
        for sx in (-1, 1):
            trim.box((sx * (hw + 0.005), 1.55, length / 2 - 1.45), (0.01, 0.6, 0.6), GLASS)
        axles = (1.6, -1.55)
    elif kind == "truck":
        hw, length = 1.1, 5.6
        # Cab in paint, box in a light grey of its own.
        paint.extrude_z(_section(hw, 0.45, 2.5, 0.12), length / 2 - 1.7, length / 2, PAINT)
        trim.extrude_z(_section(hw, 0.6, 2.9, 0.05), -length / 2, length / 2 - 1.8,
                       rgb("#d8d8d4"))
        trim.box((0, 0.5, -0.2), (1.6, 0.2, length - 1.8), DARK)
        trim.poly([(-hw + 0.08, 1.55, length / 2 + 0.005), (hw - 0.08, 1.55, length / 2 + 0.005),
                   (hw - 0.08, 2.35, length / 2 + 0.005), (-hw + 0.08, 2.35, length / 2 + 0.005)],
                  GLASS, normal=(0, 0, 1))
        for sx in (-1, 1):
            trim.box((sx * (hw + 0.005), 1.9, length / 2 - 0.6), (0.01, 0.6, 0.7), GLASS)
        _car_wheels(trim, hw - 0.12, (length / 2 - 0.9, -length / 2 + 1.1), r=0.45)
        _lamps(trim, hw, 0.75, length / 2, -length / 2)
        return paint, trim
    else:
        raise ValueError(kind)
    _car_wheels(trim, hw - 0.1, axles)
    _lamps(trim, hw, 0.68, length / 2, -length / 2)
    # Wheel arch shadows on the paint, mirrors.
    for z in axles:
        for sx in (-1, 1):
            trim.box((sx * (hw + 0.003), 0.55, z), (0.01, 0.3, 0.8), DARK)
    for sx in (-1, 1):
        trim.box((sx * (hw + 0.08), 1.0, axles[0] - 0.4), (0.12, 0.1, 0.06), DARK)
    return paint, trim


def locomotive():
    """20 m long, along X like the crossing's track, in its own colours (one material)."""
    m = Mesh()
    blue, cream, red = rgb("#284a8a"), rgb("#e8e0c8"), rgb("#b02818")
    length = 18.0
    sec = [(0, 1.1), (1.45, 1.1), (1.45, 3.6), (1.15, 4.1), (-1.15, 4.1), (-1.45, 3.6), (-1.45, 1.1)]
    # The body runs along X: build it along Z and turn it.
    body = Mesh()
    body.extrude_z([(x, y) for x, y in sec[1:]] + [], -length / 2, length / 2, blue)
    body.box((1.46, 1.6, 0), (0.02, 0.3, length), cream)
    body.box((-1.46, 1.6, 0), (0.02, 0.3, length), cream)
    for z in (length / 2, -length / 2):
        s = 1 if z > 0 else -1
        body.box((0, 2.9, z + s * 0.01), (2.4, 0.9, 0.02), GLASS)
        body.box((0, 1.6, z + s * 0.02), (2.9, 0.6, 0.02), red)
        for sx in (-0.9, 0.9):
            body.box((sx, 1.9, z + s * 0.03), (0.3, 0.2, 0.02), HEAD)
    for zc in (-7.6, 7.6):
        for sx in (-1, 1):
            body.box((sx * 1.46, 2.9, zc), (0.02, 0.8, 1.0), GLASS)
    for i in range(6):
        body.box((1.46, 2.9, -4 + i * 1.6), (0.02, 0.5, 0.9), rgb("#3a5a9a"))
        body.box((-1.46, 2.9, -4 + i * 1.6), (0.02, 0.5, 0.9), rgb("#3a5a9a"))
    body.box((0, 4.2, 0), (1.2, 0.2, 6), DARK)
    _bogies(body, length)
    m.extend(body.transformed(lambda p: (p[2], p[1], -p[0]), lambda n: (n[2], n[1], -n[0])))
    return m


def _bogies(m, length):
    for zc in (-length / 2 + 3, length / 2 - 3):
        m.box((0, 0.75, zc), (2.2, 0.5, 3.2), DARK)
        for dz in (-0.9, 0.9):
            for sx in (-1, 1):
                m.cylinder_x((sx * 0.75, 0.5, zc + dz), 0.46, 0.12, rgb("#3a3a3c"), segments=10)


def wagon():
    m = Mesh()
    red, cream = rgb("#8a2a1e"), rgb("#d8d0b8")
    length = 16.0
    body = Mesh()
    sec = [(1.45, 1.1), (1.45, 3.5), (1.0, 4.0), (-1.0, 4.0), (-1.45, 3.5), (-1.45, 1.1)]
    body.extrude_z(sec, -length / 2, length / 2, red)
    for sx in (-1, 1):
        body.box((sx * 1.46, 2.7, 0), (0.02, 0.9, length - 1.0), cream)
        for i in range(8):
            body.box((sx * 1.47, 2.75, -6.3 + i * 1.8), (0.02, 0.7, 1.3), GLASS)
        for zc in (-7.4, 7.4):
            body.box((sx * 1.47, 2.3, zc), (0.02, 2.0, 0.8), rgb("#3a1410"))
    _bogies(body, length)
    m.extend(body.transformed(lambda p: (p[2], p[1], -p[0]), lambda n: (n[2], n[1], -n[0])))
    return m


def aircraft():
    """A twin-engined airliner, nose along +Z, about 36 m long."""
    m = Mesh()
    white, blue, grey = rgb("#eef0f4"), rgb("#1e4aa0"), rgb("#9aa0a8")
    r = 2.0
    n = 12
    sec = [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]
    m.extrude_z(sec, -14, 12, white, caps=False)
    # Nose and tail cones.
    for z0, z1, tip_y in ((12, 18, -0.3), (-14, -20, 1.2)):
        for i in range(n):
            a, b = sec[i], sec[(i + 1) % n]
            m.poly([(a[0], a[1], z0), (b[0], b[1], z0), (0, tip_y, z1)], white)
    m.box((0, -0.2, 0), (0.02 + 4.05, 0.3, 26), white)
    # Wings, engines, tailplane, fin.
    for sx in (-1, 1):
        m.poly([(sx * 1.8, -0.6, 2.5), (sx * 17, 0.4, -4.5), (sx * 17, 0.4, -6.0), (sx * 1.8, -0.6, -3.5)],
               grey, normal=(0, 1, 0))
        m.poly([(sx * 1.8, -0.7, 2.5), (sx * 17, 0.3, -4.5), (sx * 17, 0.3, -6.0), (sx * 1.8, -0.7, -3.5)],
               grey, normal=(0, -1, 0))
        eng = Mesh()
        eng.cylinder_x((0, 0, 0), 0.9, 3.6, grey, segments=10, cap_color=DARK)
        m.extend(eng.transformed(lambda p: (p[2], p[1], p[0]), lambda q: (q[2], q[1], q[0])),
                 offset=(sx * 6.0, -1.4, 0.5))
        m.poly([(sx * 0.5, 0.5, -15.5), (sx * 6.5, 0.8, -19.5), (sx * 6.5, 0.8, -20.5), (sx * 0.5, 0.5, -19)],
               grey, normal=(0, 1, 0))
        m.poly([(sx * 0.5, 0.45, -15.5), (sx * 6.5, 0.75, -19.5), (sx * 6.5, 0.75, -20.5), (sx * 0.5, 0.45, -19)],
               grey, normal=(0, -1, 0))
        # Cabin windows and the livery line.
        for i in range(18):
            m.box((sx * (r * 0.97), 0.6, -10 + i * 1.2), (0.08, 0.3, 0.25), DARK)
        m.box((sx * (r * 0.97), -0.1, -1), (0.06, 0.25, 24), blue)
    for sx in (-1, 1):
        m.poly([(0.04 * sx, 1.5, -13.5), (0.04 * sx, 7.5, -19.5), (0.04 * sx, 7.5, -21.0), (0.04 * sx, 1.5, -19.5)],
               blue, normal=(sx, 0, 0))
    m.box((0, 0.9, 16.2), (2.4, 0.4, 0.8), DARK)
    for zc, sx in ((11, 0), (-2, -2.5), (-2, 2.5)):
        m.box((sx, -2.6, zc), (0.2, 1.4, 0.2), grey)
        m.cylinder_x((sx, -3.2, zc), 0.45, 0.35, RUBBER, segments=8)
    return m


def all_models():
    out = {}
    for kind in ("hatch", "saloon", "taxi", "van", "truck"):
        paint, trim = car(kind)
        out[f"car_{kind}_paint"] = paint
        out[f"car_{kind}_trim"] = trim
    out["train_locomotive"] = locomotive()
    out["train_coach"] = wagon()
    out["aircraft_jet"] = aircraft()
    out.update(furniture_models())
    out.update(people_models())
    return out


# ---- street furniture: one material of plain colours

def shelter():
    """A passenger shelter, 5 m along Z; the road is on its -X side. Its glass back is a
    separate box of the city's glass."""
    m = Mesh()
    steel, blue = rgb("#3a3f46"), rgb("#1f5fa8")
    for x in (-0.8, 0.8):
        for z in (-2.4, 2.4):
            m.box((x, 1.35, z), (0.08, 2.7, 0.08), steel)
    m.box((0, 2.72, 0), (1.9, 0.1, 5.1), steel)
    m.box((-0.93, 2.72, 0), (0.04, 0.16, 5.1), blue)
    m.box((0.4, 0.45, 0), (0.5, 0.06, 3.6), rgb("#8a6a48"))
    for z in (-1.6, 0, 1.6):
        m.box((0.4, 0.22, z), (0.06, 0.44, 0.06), steel)
    # The timetable panel at the downstream end, and the stop sign on its pole.
    m.box((0.0, 1.4, 2.45), (1.2, 1.7, 0.06), rgb("#e8e8e0"))
    m.box((0.0, 1.4, 2.42), (1.0, 1.4, 0.01), rgb("#3a78c0"))
    m.cylinder_y((-0.8, 1.25, 3.0), 0.04, 2.5, steel, segments=6)
    m.box((-0.8, 2.35, 3.0), (0.05, 0.55, 0.55), rgb("#1f5fa8"))
    m.box((-0.8, 2.35, 3.0), (0.06, 0.32, 0.32), rgb("#f0c020"))
    return m


def bench():
    m = Mesh()
    wood, steel = rgb("#8a6238"), rgb("#2e3136")
    for i in range(3):
        m.box((0, 0.45, -0.12 + i * 0.12), (1.8, 0.04, 0.1), wood)
    for i in range(2):
        m.box((0, 0.68 + i * 0.14, -0.24), (1.8, 0.1, 0.03), wood)
    for x in (-0.75, 0.75):
        m.box((x, 0.22, 0), (0.06, 0.44, 0.4), steel)
        m.box((x, 0.6, -0.25), (0.06, 0.5, 0.04), steel)
    return m


def litter_bin():
    m = Mesh()
    m.cylinder_y((0, 0.45, 0), 0.25, 0.9, rgb("#2f6a3a"), segments=10)
    m.cylinder_y((0, 0.92, 0), 0.27, 0.05, rgb("#22262a"), segments=10)
    return m


def bollard():
    m = Mesh()
    m.cylinder_y((0, 0.45, 0), 0.09, 0.9, rgb("#30343a"), segments=8)
    m.cylinder_y((0, 0.75, 0), 0.095, 0.08, rgb("#d8d8d0"), segments=8)
    return m


def furniture_models():
    return {"stop_shelter": shelter(), "street_bench": bench(), "street_bin": litter_bin(),
            "street_bollard": bollard()}


# ---- people and bikes

SKINS = [rgb("#e0b08c"), rgb("#a86e4a"), rgb("#f0c8a8"), rgb("#6b4630")]
COATS = [rgb("#3a5a8a"), rgb("#8a3a3a"), rgb("#3a7a4a"), rgb("#cfc8b0"), rgb("#7a5a9a"), rgb("#c08a30")]
TROUSERS = [rgb("#22252c"), rgb("#3a4a6a"), rgb("#5a4a3a"), rgb("#2a2a2a")]


def person(k):
    """A standing passenger, 1.75 m, feet at the origin, facing +Z."""
    m = Mesh()
    skin, coat, legs = SKINS[k % 4], COATS[(k * 5) % 6], TROUSERS[(k * 3) % 4]
    for x in (-0.1, 0.1):
        m.box((x, 0.43, 0), (0.15, 0.86, 0.2), legs)
        m.box((x, 0.04, 0.04), (0.15, 0.08, 0.28), rgb("#1a1a1a"))
    m.box((0, 1.17, 0), (0.44, 0.62, 0.26), coat)
    for x in (-0.28, 0.28):
        m.box((x, 1.12, 0), (0.11, 0.6, 0.13), coat)
        m.box((x, 0.78, 0), (0.09, 0.09, 0.1), skin)
    m.box((0, 1.52, 0), (0.12, 0.08, 0.12), skin)
    m.box((0, 1.64, 0), (0.22, 0.24, 0.23), skin)
    m.box((0, 1.76, -0.02), (0.24, 0.07, 0.26), rgb("#2a1e14") if k % 2 else rgb("#8a6a3a"))
    if k % 3 == 0:
        m.box((0.2, 1.1, -0.18), (0.1, 0.4, 0.3), rgb("#4a3a2a"))  # a bag on the back
    return m


def motorbike():
    """Paint where the tank and fairing are (white), the rest in its own colours; 1.9 m."""
    paint, trim = Mesh(), Mesh()
    for z in (0.65, -0.65):
        trim.cylinder_x((0, 0.32, z), 0.32, 0.12, RUBBER, segments=10, cap_color=RIM)
    trim.box((0, 0.5, 0), (0.16, 0.16, 1.2), DARK)
    trim.box((0, 0.45, -0.1), (0.3, 0.3, 0.45), rgb("#5a5d62"))
    paint.box((0, 0.78, 0.25), (0.3, 0.22, 0.5), PAINT)
    paint.box((0, 0.85, 0.62), (0.34, 0.34, 0.2), PAINT)
    trim.box((0, 0.8, -0.35), (0.28, 0.1, 0.55), DARK)
    trim.box((0, 0.95, 0.55), (0.7, 0.04, 0.04), DARK)
    trim.box((0, 0.82, 0.73), (0.14, 0.1, 0.02), HEAD)
    trim.box((0, 0.7, -0.66), (0.12, 0.06, 0.02), TAIL)
    # The rider, leaning to the bars.
    trim.box((0, 1.25, -0.15), (0.4, 0.6, 0.26), rgb("#2a2d36"))
    trim.box((0, 1.68, -0.05), (0.26, 0.28, 0.28), rgb("#c02020"))
    trim.box((0, 1.68, 0.08), (0.2, 0.1, 0.04), rgb("#202020"))
    for x in (-0.2, 0.2):
        trim.box((x, 1.2, 0.2), (0.09, 0.09, 0.5), rgb("#2a2d36"))
        trim.box((x, 0.75, -0.1), (0.12, 0.14, 0.55), rgb("#22252c"))
    return paint, trim


def people_models():
    out = {f"person_{k}": person(k) for k in range(4)}
    out["motorbike_paint"], out["motorbike_trim"] = motorbike()
    return out
