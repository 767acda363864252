/*
 * Builds the transforms that carry a mesh from its own space to clip space, and tests bounds
 * against the visible volume. Vectors are columns, so translation sits in the fourth column and
 * the right-hand factor of a product applies first: projection * view * object. A new Mat4 is the
 * identity, and most builders here write just the entries that differ. A frustum made from
 * projection * view has its planes in world space, so boxes must be moved there with transformed()
 * before they are tested.
 */
#include "render/render_math.h"

#include <cmath>

namespace cb::render {

namespace {

// The rotation of a unit quaternion as the rows of a 3x3 matrix.
std::array<std::array<float, 3>, 3> rotation_rows(Quat q) {
    // The formula below holds for unit length only; another length would add scale to the
    // rotation.
    q = q.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
             {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
             {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

}  // namespace

Mat4 Mat4::trs(Vec3 p, Quat r, Vec3 s) {
    auto rows = rotation_rows(r);
    Mat4 out;
    const float sc[3] = {s.x, s.y, s.z};
    // Scale multiplies whole columns, so it acts along the object's own axes, before the rotation.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.at(row, col) =
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] * sc[col];
    out.at(0, 3) = p.x;
    out.at(1, 3) = p.y;
    out.at(2, 3) = p.z;
    return out;
}

Mat4 Mat4::view(Vec3 p, Quat r) {
    auto rows = rotation_rows(r);
    Mat4 out;
    // Transposed rotation, then the position moved into the rotated frame.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.at(row, col) = rows[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
    // The inverse of a rotation is its transpose, and the offset is minus that transpose times p.
    // It reads the rotation part of out, which must be filled first.
    for (int row = 0; row < 3; ++row)
        out.at(row, 3) = -(out.at(row, 0) * p.x + out.at(row, 1) * p.y + out.at(row, 2) * p.z);
    return out;
}

Mat4 Mat4::perspective(float fov_degrees, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fov_degrees * kDegToRad * 0.5f);
    Mat4 out;
    // Clears the identity's 1 in the last corner too: w must be the view depth alone, so that the
    // divide by w gives perspective.
    out.m.fill(0);
    out.at(0, 0) = t / aspect;
    out.at(1, 1) = t;
    // Maps near to -1 and far to 1 after the divide. With n = 1 and f = 3 the entries are 2 and
    // -3: depth 1 gives (2 - 3) / 1 = -1, depth 3 gives (6 - 3) / 3 = 1. The two distances must
    // differ.
    out.at(2, 2) = (f + n) / (f - n);
    out.at(2, 3) = -2 * f * n / (f - n);
    out.at(3, 2) = 1;
    return out;
}

Mat4 Mat4::ortho(float w, float h) {
    Mat4 out;
    // With the -1 offsets below, x = 0 lands on -1 and x = w on 2 - 1 = 1.
    out.at(0, 0) = 2 / w;
    out.at(1, 1) = 2 / h;
    out.at(2, 2) = -1;
    out.at(0, 3) = -1;
    out.at(1, 3) = -1;
    return out;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
            out.at(row, col) = s;
        }
    return out;
}

// Takes w as 1 and does not divide by the resulting w, so it suits affine matrices, not a
// projection.
Vec3 Mat4::transform_point(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves the translation out, as directions have no place; scale still changes the length.
Vec3 Mat4::transform_vector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// A unit cube turned 45 degrees about Y gets half-extents of 0.5 x 0.707 x 2 = 0.707 in X and Z.
// Like transform_point(), it needs an affine matrix.
Aabb Aabb::transformed(const Mat4& m) const {
    Vec3 c = m.transform_point(center());
    Vec3 e = extent();
    // Each world axis spans the absolute sum of the rotated half-extents.
    Vec3 we{std::abs(m.at(0, 0)) * e.x + std::abs(m.at(0, 1)) * e.y + std::abs(m.at(0, 2)) * e.z,
            std::abs(m.at(1, 0)) * e.x + std::abs(m.at(1, 1)) * e.y + std::abs(m.at(1, 2)) * e.z,
            std::abs(m.at(2, 0)) * e.x + std::abs(m.at(2, 1)) * e.y + std::abs(m.at(2, 2)) * e.z};
    return {c - we, c + we};
}

void Aabb::include(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Frustum::Frustum(const Mat4& vp) {
    // Gribb and Hartmann: each plane is the fourth row plus or minus one of the others.
    for (int i = 0; i < 3; ++i)
        for (int sign = 0; sign < 2; ++sign) {
            // Order is left, right, bottom, top, near, far, from -w <= x, y, z <= w in clip space.
            auto& p = planes_[i * 2 + sign];
            float s = sign ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c)
                p[static_cast<std::size_t>(c)] = vp.at(3, c) + s * vp.at(i, c);
            // Unit normals make plane values true distances; a plane without a normal is left as
            // it is.
            float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (len > 0)
                for (auto& v : p) v /= len;
        }
}

bool Frustum::intersects(const Aabb& box) const {
    Vec3 c = box.center();
    Vec3 e = box.extent();
    for (const auto& p : planes_) {
        // How far the box reaches along the plane's normal. With r = 1, a centre 1.5 outside is
        // rejected and one 0.5 outside is kept. A box near a corner of the frustum can pass every
        // plane while lying outside, so true means "may be visible".
        float r = e.x * std::abs(p[0]) + e.y * std::abs(p[1]) + e.z * std::abs(p[2]);
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    }
    return true;
}

bool Frustum::contains(Vec3 q) const {
    for (const auto& p : planes_)
        if (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] < 0) return false;
    return true;
}

Mat4 Mat4::inverse_affine() const {
    const float a = at(0, 0), b = at(0, 1), c = at(0, 2), d = at(1, 0), e = at(1, 1), f = at(1, 2),
                g = at(2, 0), h = at(2, 1), i = at(2, 2);
    const float co00 = e * i - f * h, co01 = f * g - d * i, co02 = d * h - e * g;
    float det = a * co00 + b * co01 + c * co02;
    Mat4 out;
    // A matrix that flattens space has no inverse, and the identity is returned instead. The limit
    // is on volume: a uniform scale of 0.00001 has determinant 1e-15 and falls under it.
    if (std::abs(det) < 1e-12f) return out;
    const float k = 1 / det;
    out.at(0, 0) = co00 * k;
    out.at(0, 1) = (c * h - b * i) * k;
    out.at(0, 2) = (b * f - c * e) * k;
    out.at(1, 0) = co01 * k;
    out.at(1, 1) = (a * i - c * g) * k;
    out.at(1, 2) = (c * d - a * f) * k;
    out.at(2, 0) = co02 * k;
    out.at(2, 1) = (b * g - a * h) * k;
    out.at(2, 2) = (a * e - b * d) * k;
    // Undoes the translation through the inverted 3x3 part, which must be complete by now.
    Vec3 t{at(0, 3), at(1, 3), at(2, 3)};
    for (int r = 0; r < 3; ++r)
        out.at(r, 3) = -(out.at(r, 0) * t.x + out.at(r, 1) * t.y + out.at(r, 2) * t.z);
    return out;
}

}  // namespace cb::render
