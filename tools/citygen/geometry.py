"""Plane geometry on the ground: x east, z north, metres. Headings are yaw angles in degrees
as the engine turns objects: 0 faces north (+z), 90 faces east (+x)."""

import math
from dataclasses import dataclass


@dataclass(frozen=True)
class V:
    x: float
    z: float

    def __add__(self, o):
        return V(self.x + o.x, self.z + o.z)

    def __sub__(self, o):
        return V(self.x - o.x, self.z - o.z)

    def __mul__(self, k):
        return V(self.x * k, self.z * k)

    __rmul__ = __mul__

    def __truediv__(self, k):
        return V(self.x / k, self.z / k)

    def __neg__(self):
        return V(-self.x, -self.z)

    def dot(self, o):
        return self.x * o.x + self.z * o.z

    def cross(self, o):
        """Positive when o lies to the left of self (a left turn from self to o)."""
        return self.x * o.z - self.z * o.x

    def length(self):
        return math.hypot(self.x, self.z)

    def norm(self):
        n = self.length()
        return V(self.x / n, self.z / n)

    def right(self):
        return V(self.z, -self.x)

    def left(self):
        return V(-self.z, self.x)

    def yaw(self):
        return math.degrees(math.atan2(self.x, self.z)) % 360.0


def from_yaw(deg):
    r = math.radians(deg)
    return V(math.sin(r), math.cos(r))


class PathError(ValueError):
    pass


@dataclass
class Line:
    a: V
    b: V

    def length(self):
        return (self.b - self.a).length()

    def at(self, s):
        d = (self.b - self.a).norm()
        return self.a + d * s, d, 0.0

    def nearest(self, p):
        d = (self.b - self.a).norm()
        return min(max((p - self.a).dot(d), 0.0), self.length())


@dataclass
class Arc:
    centre: V
    radius: float
    start: V      # first point
    sweep: float  # radians, + turning left
    direction: V  # heading at the start

    def length(self):
        return abs(self.sweep) * self.radius

    def at(self, s):
        turn = s / self.radius * (1 if self.sweep > 0 else -1)
        rel = self.start - self.centre
        c, sn = math.cos(turn), math.sin(turn)
        # Turning left is counter-clockwise seen from above, with x east and z north.
        p = V(rel.x * c - rel.z * sn, rel.x * sn + rel.z * c)
        d = V(self.direction.x * c - self.direction.z * sn, self.direction.x * sn + self.direction.z * c)
        curvature = (1 if self.sweep > 0 else -1) / self.radius
        return self.centre + p, d, curvature

    def nearest(self, p):
        a, b = self.start - self.centre, p - self.centre
        ang = math.atan2(a.cross(b), a.dot(b))
        if self.sweep < 0:
            ang = -ang
        return min(max(ang, 0.0), abs(self.sweep)) * self.radius


class Path:
    """A polyline whose corners are rounded into circular arcs.

    `points` are the corners; `radii[i]` rounds corner i (the first and last are ends). A
    corner whose arcs would not fit between its neighbours is a designer's mistake and
    raises PathError naming it (`names[i]` when given)."""

    def __init__(self, points, radii, names=None):
        if len(points) < 2:
            raise PathError("a path needs at least two points")
        self.pieces = []
        n = len(points)
        names = names or [f"point {i + 1}" for i in range(n)]
        tangents = [0.0] * n
        turns = [0.0] * n
        for i in range(1, n - 1):
            a, p, b = points[i - 1], points[i], points[i + 1]
            if (p - a).length() < 1e-6 or (b - p).length() < 1e-6:
                raise PathError(f"{names[i]}: repeats the point before or after it")
            u, v = (p - a).norm(), (b - p).norm()
            ang = math.atan2(u.cross(v), u.dot(v))
            if abs(ang) > math.radians(170):
                raise PathError(f"{names[i]}: turns back on itself")
            turns[i] = ang
            if abs(ang) > 1e-6:
                tangents[i] = radii[i] * math.tan(abs(ang) / 2)
        for i in range(n - 1):
            seg = (points[i + 1] - points[i]).length()
            if tangents[i] + tangents[i + 1] > seg + 1e-6:
                raise PathError(
                    f"between {names[i]} and {names[i + 1]}: {seg:.1f} m is too short for the "
                    f"curves at both ends ({tangents[i]:.1f} + {tangents[i + 1]:.1f} m)")
        cur = points[0]
        for i in range(1, n):
            p = points[i]
            u = (p - points[i - 1]).norm()
            t = tangents[i] if i < n - 1 else 0.0
            t1 = p - u * t
            if (t1 - cur).length() > 1e-6:
                self.pieces.append(Line(cur, t1))
            cur = t1
            if i < n - 1 and t > 0:
                v = (points[i + 1] - p).norm()
                r = radii[i]
                side = u.left() if turns[i] > 0 else u.right()
                centre = t1 + side * r
                self.pieces.append(Arc(centre, r, t1, turns[i], u))
                cur = p + v * t
        self.length = sum(pc.length() for pc in self.pieces)

    def at(self, s):
        """Point, heading and curvature (+ left) at arc length s."""
        s = min(max(s, 0.0), self.length)
        for pc in self.pieces:
            ln = pc.length()
            if s <= ln + 1e-9:
                return pc.at(s)
            s -= ln
        return self.pieces[-1].at(self.pieces[-1].length())

    def sample(self, straight_step, curve_step):
        """Arc lengths along the path: ends of every piece, straights divided evenly into
        parts of at most straight_step, curves into parts of at most curve_step."""
        out = [0.0]
        base = 0.0
        for pc in self.pieces:
            ln = pc.length()
            step = curve_step if isinstance(pc, Arc) else straight_step
            k = max(1, math.ceil(ln / step - 1e-9))
            out.extend(base + ln * j / k for j in range(1, k + 1))
            base += ln
        return out

    def sample_closely(self, straight_step, sagitta):
        """Like sample(), with each curve divided finely enough that the chords stay within
        `sagitta` of the arc: tight curves get points close together, wide ones far apart."""
        out = [0.0]
        base = 0.0
        for pc in self.pieces:
            ln = pc.length()
            step = math.sqrt(8 * pc.radius * sagitta) if isinstance(pc, Arc) else straight_step
            k = max(1, math.ceil(ln / max(step, 0.5) - 1e-9))
            out.extend(base + ln * j / k for j in range(1, k + 1))
            base += ln
        return out

    def project(self, p):
        """Arc length of the path point nearest to p, and that distance."""
        best = (0.0, float("inf"))
        base = 0.0
        for pc in self.pieces:
            t = pc.nearest(p)
            q, _, _ = pc.at(t)
            d = (q - p).length()
            if d < best[1]:
                best = (base + t, d)
            base += pc.length()
        return best


def rect_corners(centre, heading, half_width, back, front):
    """Corners of a rectangle of the given half width from `back` behind to `front` ahead
    of centre, facing heading (a unit V)."""
    r = heading.right()
    return [centre + heading * front + r * half_width, centre + heading * front - r * half_width,
            centre - heading * back - r * half_width, centre - heading * back + r * half_width]


def point_polygon_distance(p, poly):
    """Distance from p to a convex polygon (0 inside)."""
    inside = True
    best = float("inf")
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        e = b - a
        if e.cross(p - a) < 0:
            inside = False
        t = max(0.0, min(1.0, (p - a).dot(e) / e.dot(e)))
        best = min(best, (a + e * t - p).length())
    # rect_corners go counter-clockwise seen from above: the inside is left of every edge.
    return 0.0 if inside else best
