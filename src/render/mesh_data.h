// Meshes on the CPU side: the primitive shapes the scenes name and what a glTF model becomes.
//
// Every primitive is one unit across and centred on its object's origin, so the object's
// scale is its size in metres: "box" a 1 m cube, "plane" 1 m x 1 m in X-Z facing +Y,
// "cylinder" 1 m across and 1 m tall along Y, "sphere" 1 m across.
//
// Winding: seen from outside (the side the normal points to), a triangle's corners run
// counter-clockwise on screen. In this left-handed engine that means
// cross(b - a, c - a) points against the normal; add_triangle() fixes each triangle's order
// from its normals, so generators and importers need not think about it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/render_math.h"

namespace cb::render {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    std::uint32_t color = 0xffffffffu;  // RGBA8, multiplied into the material's colour
    std::uint32_t emission = 0;         // RGBA8 (alpha unused), the light it gives off
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    Aabb bounds;

    // Adds the triangle a, b, c (indices into vertices) in the winding described above.
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::uint32_t add_vertex(Vec3 p, Vec3 n, Vec2 uv, std::uint32_t color = 0xffffffffu);
    void compute_bounds();
};

MeshData make_box();
MeshData make_plane();
MeshData make_cylinder(int segments = 24);
MeshData make_sphere(int rings = 12, int segments = 24);
// A camera-facing square of side 1 in X-Y, for particles.
MeshData make_quad();

// The mesh of a primitive shape name; an empty mesh for anything else ("model").
MeshData make_primitive(std::string_view shape);

}  // namespace cb::render
