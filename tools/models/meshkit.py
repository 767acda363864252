"""A small mesh builder and glTF (.glb) writer for the game's models.

Meshes are built in the engine's frame (X right, Y up, Z forward, metres) and written with X
mirrored, since glTF is right-handed and the game's loader mirrors X back. Every vertex has a
position, a normal, a UV and a colour; the game multiplies the colour with its material's."""

import json
import math
import struct


def rgb(h, a=1.0):
    """A colour from '#rrggbb'."""
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _norm(v):
    n = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / n, v[1] / n, v[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


class Mesh:
    def __init__(self):
        self.pos, self.nrm, self.uv, self.col, self.idx = [], [], [], [], []

    def vertex(self, p, n, uv, c):
        self.pos.append(tuple(float(x) for x in p))
        self.nrm.append(_norm(n))
        self.uv.append(uv)
        self.col.append(c)
        return len(self.pos) - 1

    def poly(self, pts, c, uvs=None, normal=None):
        """A flat convex polygon; its front faces the side its corners turn
        anticlockwise around (seen from the front), or `normal` when given."""
        n = normal or _norm(_cross(_sub(pts[1], pts[0]), _sub(pts[2], pts[0])))
        base = [self.vertex(p, n, uvs[i] if uvs else (0, 0), c) for i, p in enumerate(pts)]
        for i in range(1, len(base) - 1):
            self.idx += [base[0], base[i], base[i + 1]]

    def quad(self, a, b, c_, d, c, uvs=None):
        self.poly([a, b, c_, d], c, uvs)

    def box(self, center, size, c, skip=(), uv_scale=None):
        """An axis-aligned box; `skip` names faces left out: 'x+', 'x-', 'y+', 'y-', 'z+', 'z-'."""
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        faces = {
            "x+": [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
            "x-": [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)],
            "y+": [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)],
            "y-": [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
            "z+": [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)],
            "z-": [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)],
        }
        normals = {"x+": (1, 0, 0), "x-": (-1, 0, 0), "y+": (0, 1, 0), "y-": (0, -1, 0),
                   "z+": (0, 0, 1), "z-": (0, 0, -1)}
        for k, pts in faces.items():
            if k in skip:
                continue
            self.poly(pts, c, normal=normals[k])

    def cylinder_x(self, center, radius, width, c, segments=12, cap_color=None, caps=(True, True),
                   smooth=True):
        """A cylinder along X (a wheel, a lamp, a pipe)."""
        cx, cy, cz = center
        x0, x1 = cx - width / 2, cx + width / 2
        ring = [(math.cos(2 * math.pi * i / segments), math.sin(2 * math.pi * i / segments))
                for i in range(segments)]
        for i in range(segments):
            (ca, sa), (cb, sb) = ring[i], ring[(i + 1) % segments]
            pa = [(x0, cy + sa * radius, cz + ca * radius), (x1, cy + sa * radius, cz + ca * radius)]
            pb = [(x0, cy + sb * radius, cz + cb * radius), (x1, cy + sb * radius, cz + cb * radius)]
            if smooth:
                na, nb = (0, sa, ca), (0, sb, cb)
                v = [self.vertex(pa[0], na, (0, 0), c), self.vertex(pa[1], na, (0, 0), c),
                     self.vertex(pb[1], nb, (0, 0), c), self.vertex(pb[0], nb, (0, 0), c)]
                self.idx += [v[0], v[1], v[2], v[0], v[2], v[3]]
            else:
                mid = (ca + cb) / 2, (sa + sb) / 2
                self.poly([pa[0], pa[1], pb[1], pb[0]], c, normal=(0, mid[1], mid[0]))
        cc = cap_color or c
        for side, x, nx in ((0, x0, -1), (1, x1, 1)):
            if not caps[side]:
                continue
            pts = [(x, cy + s * radius, cz + co * radius) for co, s in ring]
            self.poly(pts if nx > 0 else pts[::-1], cc, normal=(nx, 0, 0))

    def cylinder_y(self, center, radius, height, c, segments=10):
        cx, cy, cz = center
        y0, y1 = cy - height / 2, cy + height / 2
        ring = [(math.cos(2 * math.pi * i / segments), math.sin(2 * math.pi * i / segments))
                for i in range(segments)]
        for i in range(segments):
            (ca, sa), (cb, sb) = ring[i], ring[(i + 1) % segments]
            na, nb = (ca, 0, sa), (cb, 0, sb)
            v = [self.vertex((cx + ca * radius, y0, cz + sa * radius), na, (0, 0), c),
                 self.vertex((cx + ca * radius, y1, cz + sa * radius), na, (0, 0), c),
                 self.vertex((cx + cb * radius, y1, cz + sb * radius), nb, (0, 0), c),
                 self.vertex((cx + cb * radius, y0, cz + sb * radius), nb, (0, 0), c)]
            self.idx += [v[0], v[1], v[2], v[0], v[2], v[3]]
        self.poly([(cx + ca * radius, y1, cz + sa * radius) for ca, sa in ring], c, normal=(0, 1, 0))

    def extrude_z(self, section, z0, z1, c, caps=True, cap_color=None):
        """A prism: the convex polygon `section` [(x, y), ...] swept from z0 to z1."""
        n = len(section)
        for i in range(n):
            (xa, ya), (xb, yb) = section[i], section[(i + 1) % n]
            nrm = _norm((yb - ya, -(xb - xa), 0))
            # The outward normal of an edge of an anticlockwise outline.
            self.poly([(xa, ya, z0), (xb, yb, z0), (xb, yb, z1), (xa, ya, z1)], c,
                      normal=(nrm[0], nrm[1], 0))
        if caps:
            cc = cap_color or c
            self.poly([(x, y, z1) for x, y in section], cc, normal=(0, 0, 1))
            self.poly([(x, y, z0) for x, y in section[::-1]], cc, normal=(0, 0, -1))

    def extend(self, other, offset=(0, 0, 0), mirror_x=False):
        base = len(self.pos)
        for p, n, uv, c in zip(other.pos, other.nrm, other.uv, other.col):
            q = (-p[0] if mirror_x else p[0]) + offset[0], p[1] + offset[1], p[2] + offset[2]
            m = (-n[0] if mirror_x else n[0], n[1], n[2])
            self.vertex(q, m, uv, c)
        self.idx += [base + i for i in other.idx]

    def transformed(self, fn_point, fn_normal):
        out = Mesh()
        for p, n, uv, c in zip(self.pos, self.nrm, self.uv, self.col):
            out.vertex(fn_point(p), fn_normal(n), uv, c)
        out.idx = list(self.idx)
        return out

    def triangles(self):
        return len(self.idx) // 3


def rotate_x(mesh, degrees, about=(0, 0, 0)):
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)

    def pt(p):
        y, z = p[1] - about[1], p[2] - about[2]
        return (p[0], about[1] + y * ca - z * sa, about[2] + y * sa + z * ca)

    def nr(n):
        return (n[0], n[1] * ca - n[2] * sa, n[1] * sa + n[2] * ca)

    return mesh.transformed(pt, nr)


def write_glb(path, mesh):
    """One mesh, one primitive, one node: the loader flattens models into one mesh anyway."""
    if not mesh.idx:
        raise ValueError(f"{path}: no triangles")
    n = len(mesh.pos)
    pos = b"".join(struct.pack("<3f", -p[0], p[1], p[2]) for p in mesh.pos)
    nrm = b"".join(struct.pack("<3f", -v[0], v[1], v[2]) for v in mesh.nrm)
    uv = b"".join(struct.pack("<2f", u[0], u[1]) for u in mesh.uv)
    col = b"".join(struct.pack("<4B", *(max(0, min(255, round(x * 255))) for x in c))
                   for c in mesh.col)
    big = n > 65535
    # Mirroring X turns every triangle over: swap two corners to keep the fronts in front.
    order = []
    for t in range(0, len(mesh.idx), 3):
        order += [mesh.idx[t], mesh.idx[t + 2], mesh.idx[t + 1]]
    idx = b"".join(struct.pack("<I" if big else "<H", i) for i in order)
    chunks, views, offset = [], [], 0
    for data, target in ((pos, 34962), (nrm, 34962), (uv, 34962), (col, 34962), (idx, 34963)):
        pad = (-len(data)) % 4
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data), "target": target})
        chunks.append(data + b"\0" * pad)
        offset += len(data) + pad
    lo = [min(p[i] * (-1 if i == 0 else 1) for p in mesh.pos) for i in range(3)]
    hi = [max(p[i] * (-1 if i == 0 else 1) for p in mesh.pos) for i in range(3)]
    gltf = {
        "asset": {"version": "2.0", "generator": "citybus tools/models"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2,
                                                   "COLOR_0": 3}, "indices": 4}]}],
        "buffers": [{"byteLength": offset}],
        "bufferViews": views,
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": n, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": n, "type": "VEC2"},
            {"bufferView": 3, "componentType": 5121, "normalized": True, "count": n, "type": "VEC4"},
            {"bufferView": 4, "componentType": 5125 if big else 5123, "count": len(order),
             "type": "SCALAR"},
        ],
    }
    js = json.dumps(gltf, separators=(",", ":")).encode()
    js += b" " * ((-len(js)) % 4)
    binary = b"".join(chunks)
    total = 12 + 8 + len(js) + 8 + len(binary)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sII", b"glTF", 2, total))
        f.write(struct.pack("<I4s", len(js), b"JSON") + js)
        f.write(struct.pack("<I4s", len(binary), b"BIN\0") + binary)
