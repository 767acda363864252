// Matrices, bounds and the view frustum of the renderer.
//
// The engine is left-handed (X right, Y up, Z forward). View space keeps that: the camera
// looks along +Z, so the projection maps +Z depth into OpenGL's clip space without a mirror
// and on-screen winding stays as the engine's: triangles are counter-clockwise when seen
// from outside (see mesh_data.h). Matrices are column-major, as OpenGL takes them.
#pragma once

#include <array>

#include "platform/math.h"

namespace cb::render {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    const float* data() const { return m.data(); }

    static Mat4 identity() { return {}; }
    // Translation x rotation x scale: how an object's transform places its mesh.
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    // The inverse of a camera's placement (rotation and position only).
    static Mat4 view(Vec3 position, Quat rotation);
    // Vertical field of view in degrees; depth along +Z from near to far.
    static Mat4 perspective(float fov_degrees, float aspect, float near_clip, float far_clip);
    // Screen pixels with the origin at the bottom left, to clip space.
    static Mat4 ortho(float width, float height);

    friend Mat4 operator*(const Mat4& a, const Mat4& b);
    // The inverse of a rotation, scale and translation (the last row 0 0 0 1).
    Mat4 inverse_affine() const;
    Vec3 transform_point(Vec3 p) const;
    Vec3 transform_vector(Vec3 v) const;
};

struct Aabb {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extent() const { return (max - min) * 0.5f; }
    // The box around this one after `m` (rotation turns it into a larger axis-aligned box).
    Aabb transformed(const Mat4& m) const;
    void include(Vec3 p);
};

// The six planes of a view-projection, each ax + by + cz + d >= 0 inside.
class Frustum {
  public:
    explicit Frustum(const Mat4& view_projection);
    bool intersects(const Aabb& box) const;
    bool contains(Vec3 point) const;

  private:
    std::array<std::array<float, 4>, 6> planes_{};
};

}  // namespace cb::render
