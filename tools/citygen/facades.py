"""The buildings' faces: one model per block (content/models/city_block_NAME.glb), worn with
the material `city_facades`, whose texture is the facade atlas of tools/textures. A wall is
a quad per storey, its U running along the wall in bays and its V inside the band of the
atlas that holds its kind, so windows keep their size on any building. The boxes that the
scene keeps for each building are its colliders only."""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "models"))

from meshkit import Mesh, write_glb  # noqa: E402

MODELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models")

# The atlas's bands, top to bottom (see tools/textures).
BANDS = ["brick", "plaster", "glass", "concrete", "stone", "shop1", "shop2", "roof"]
BAY_SPAN = 14.0   # metres of wall one width of the atlas covers (four bays)
STOREY = 3.2
GROUND = 4.2
UPPER_KINDS = ["brick", "plaster", "concrete", "stone", "brick", "plaster", "stone", "concrete"]


def _band(kind):
    k = BANDS.index(kind)
    half = 0.5 / 512
    return k / 8 + half, (k + 1) / 8 - half   # v at the storey's top, at its foot


def _wall(m, a, b, y0, y1, kind, u0, tint, outward):
    """A quad from corner a to corner b (x, z) between y0 and y1, facing `outward`."""
    vt, vb = _band(kind)
    length = ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5
    u1 = u0 + length / BAY_SPAN
    m.poly([(a[0], y0, a[1]), (b[0], y0, b[1]), (b[0], y1, b[1]), (a[0], y1, a[1])], tint,
           uvs=[(u0, vb), (u1, vb), (u1, vt), (u0, vt)], normal=outward)


def add_building(m, rng, cx, cz, sx, sz, h, facade_index, tall):
    """The faces of one building box: shops at street level, storeys above, a cornice, a roof
    with a plant room on the larger ones."""
    if tall > 0.45 and h > 30:
        upper = "glass"
    else:
        upper = UPPER_KINDS[facade_index % len(UPPER_KINDS)]
    shop = "shop1" if rng.random() < 0.5 else "shop2"
    g = 0.82 + 0.18 * rng.random()
    tint = (g, g * (0.96 + 0.04 * rng.random()), g * (0.92 + 0.08 * rng.random()), 1)
    x0, x1, z0, z1 = cx - sx / 2, cx + sx / 2, cz - sz / 2, cz + sz / 2
    walls = [((x0, z0), (x1, z0), (0, 0, -1)), ((x1, z0), (x1, z1), (1, 0, 0)),
             ((x1, z1), (x0, z1), (0, 0, 1)), ((x0, z1), (x0, z0), (-1, 0, 0))]
    floors = max(1, int((h - GROUND) // STOREY))
    top = GROUND + floors * STOREY
    if top > h:
        floors, top = 0, GROUND
    for a, b, n in walls:
        _wall(m, a, b, 0, min(GROUND, h), shop, 0.25 * rng.randrange(4), (1, 1, 1, 1), n)
        for f in range(floors):
            y = GROUND + f * STOREY
            # Each storey starts on another bay, so lit windows do not stack in columns.
            _wall(m, a, b, y, y + STOREY, upper, 0.25 * rng.randrange(4), tint, n)
        if h - top > 0.01:
            _wall(m, a, b, top, h, "roof", 0, (0.75, 0.75, 0.75, 1), n)
    vt, vb = _band("roof")
    m.poly([(x0, h, z0), (x0, h, z1), (x1, h, z1), (x1, h, z0)], (0.9, 0.9, 0.9, 1),
           uvs=[(x0 / BAY_SPAN, vb), (x0 / BAY_SPAN, vt), (x1 / BAY_SPAN, vt), (x1 / BAY_SPAN, vb)],
           normal=(0, 1, 0))
    # A parapet all round and, on the larger roofs, a plant room.
    for a, b, n in walls:
        inward = (-n[0], 0, -n[2])
        _wall(m, a, b, h, h + 0.6, "concrete" if upper != "glass" else "roof", 0,
              (0.7, 0.7, 0.7, 1), n)
        ai = (a[0] + inward[0] * 0.3 + (b[0] - a[0]) * 0, a[1] + inward[2] * 0.3)
        bi = (b[0] + inward[0] * 0.3, b[1] + inward[2] * 0.3)
        _wall(m, bi, ai, h, h + 0.6, "roof", 0, (0.6, 0.6, 0.6, 1), inward)
    if sx * sz > 250:
        w, d, ph = min(6, sx / 3), min(5, sz / 3), 2.6
        px = cx + (rng.random() - 0.5) * (sx - w) * 0.5
        pz = cz + (rng.random() - 0.5) * (sz - d) * 0.5
        a0, a1, b0, b1 = px - w / 2, px + w / 2, pz - d / 2, pz + d / 2
        for a, b, n in [((a0, b0), (a1, b0), (0, 0, -1)), ((a1, b0), (a1, b1), (1, 0, 0)),
                        ((a1, b1), (a0, b1), (0, 0, 1)), ((a0, b1), (a0, b0), (-1, 0, 0))]:
            _wall(m, a, b, h, h + ph, "roof", 0, (0.8, 0.8, 0.82, 1), n)
        m.poly([(a0, h + ph, b0), (a0, h + ph, b1), (a1, h + ph, b1), (a1, h + ph, b0)],
               (0.5, 0.5, 0.52, 1), uvs=[(0, vb), (0, vt), (0.3, vt), (0.3, vb)], normal=(0, 1, 0))


class Blocks:
    """Collects each block's faces and writes its model."""

    def __init__(self):
        self.meshes = {}

    def mesh(self, block):
        return self.meshes.setdefault(block, Mesh())

    def write(self):
        os.makedirs(MODELS, exist_ok=True)
        for name, m in self.meshes.items():
            if m.idx:
                write_glb(os.path.join(MODELS, f"city_block_{name}.glb"), m)


def detail_rng(name):
    """Randomness for looks only, apart from the city's own sequence, so the colliders'
    places stay as they are."""
    return random.Random(sum(ord(c) * 31 ** i for i, c in enumerate(name)) % (2 ** 31))
