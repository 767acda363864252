/*
 * Builds indexed triangle meshes for the primitive shapes. Each generator adds its vertices, joins
 * their indices into triangles and computes the bounds last, because the box does not follow
 * vertices as they arrive. Triangle order is settled in one place from the vertex normals, so
 * generators may list corners in either direction, but the normals must be right before a triangle
 * is added.
 */
#include "render/mesh_data.h"

#include <cmath>

namespace cb::render {

// The returned index stays valid as the mesh grows, which a reference into the vector may not.
// Emission keeps its default of 0.
std::uint32_t MeshData::add_vertex(Vec3 p, Vec3 n, Vec2 uv, std::uint32_t color) {
    vertices.push_back({p, n, uv, color});
    return static_cast<std::uint32_t>(vertices.size() - 1);
}

void MeshData::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vertex& va = vertices[a];
    const Vertex& vb = vertices[b];
    const Vertex& vc = vertices[c];
    Vec3 face = cross(vb.position - va.position, vc.position - va.position);
    Vec3 n = va.normal + vb.normal + vc.normal;
    // Exchanging two corners reverses the cross product. The cylinder's caps list their corners
    // the same way round, so the top cap is kept as given and the bottom one is swapped here. A
    // triangle without area gives 0 and keeps its order.
    if (dot(face, n) > 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

void MeshData::compute_bounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    // Starts from a real vertex: the default box sits at the origin, and growing that would pull
    // the origin into a mesh lying away from it.
    bounds = {vertices.front().position, vertices.front().position};
    for (const auto& v : vertices) bounds.include(v.position);
}

namespace {

// One flat face: four corners in order around it, all with normal n.
void add_face(MeshData& m, Vec3 n, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    auto i0 = m.add_vertex(a, n, {0, 0});
    auto i1 = m.add_vertex(b, n, {1, 0});
    auto i2 = m.add_vertex(c, n, {1, 1});
    auto i3 = m.add_vertex(d, n, {0, 1});
    // Both triangles share the diagonal a-c, so the corners must follow the outline; a crosswise
    // order would make them overlap.
    m.add_triangle(i0, i1, i2);
    m.add_triangle(i0, i2, i3);
}

}  // namespace

// Faces share no vertices, since a corner needs a different normal and texture coordinate on each:
// 6 x 4 = 24 vertices and 36 indices.
MeshData make_box() {
    MeshData m;
    const float h = 0.5f;
    add_face(m, {1, 0, 0}, {h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h});
    add_face(m, {-1, 0, 0}, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h});
    add_face(m, {0, 1, 0}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h});
    add_face(m, {0, -1, 0}, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h});
    add_face(m, {0, 0, 1}, {h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h});
    add_face(m, {0, 0, -1}, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h});
    m.compute_bounds();
    return m;
}

MeshData make_plane() {
    MeshData m;
    const float h = 0.5f;
    add_face(m, {0, 1, 0}, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h});
    m.compute_bounds();
    return m;
}

MeshData make_cylinder(int segments) {
    MeshData m;
    const float r = 0.5f, h = 0.5f;
    auto n = static_cast<float>(segments);
    // Side: a ring of vertex pairs, the seam duplicated so the texture wraps once.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / n;
        Vec3 dir{std::cos(a), 0, std::sin(a)};
        float u = static_cast<float>(i) / n;
        m.add_vertex(Vec3{dir.x * r, -h, dir.z * r}, dir, {u, 0});
        m.add_vertex(Vec3{dir.x * r, h, dir.z * r}, dir, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        // Pair i sits at 2i (bottom) and 2i + 1 (top), so b + 2 and b + 3 are the next pair; the
        // duplicated last pair means no index has to wrap round.
        auto b = static_cast<std::uint32_t>(i * 2);
        m.add_triangle(b, b + 2, b + 3);
        m.add_triangle(b, b + 3, b + 1);
    }
    for (float y : {h, -h}) {
        Vec3 normal{0, y > 0 ? 1.0f : -1.0f, 0};
        // The caps get a rim of their own because their normals point along Y, not outwards as on
        // the side.
        auto centre = m.add_vertex({0, y, 0}, normal, {0.5f, 0.5f});
        auto first = static_cast<std::uint32_t>(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / n;
            float c = std::cos(a), s = std::sin(a);
            m.add_vertex({c * r, y, s * r}, normal, {0.5f + c * 0.5f, 0.5f + s * 0.5f});
        }
        for (int i = 0; i < segments; ++i)
            m.add_triangle(centre, first + static_cast<std::uint32_t>(i),
                           first + static_cast<std::uint32_t>(i + 1));
    }
    m.compute_bounds();
    return m;
}

MeshData make_sphere(int rings, int segments) {
    MeshData m;
    const float r = 0.5f;
    for (int j = 0; j <= rings; ++j) {
        float v = static_cast<float>(j) / static_cast<float>(rings);
        float phi = v * kPi;
        for (int i = 0; i <= segments; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(segments);
            float theta = u * 2 * kPi;
            Vec3 n{std::sin(phi) * std::cos(theta), -std::cos(phi),
                   std::sin(phi) * std::sin(theta)};
            m.add_vertex(n * r, n, {u, v});
        }
    }
    // Vertices per row, counting the duplicated seam: 25 for 24 segments, so the vertex straight
    // above a is a + row. Rows run from the bottom pole (j = 0) to the top.
    auto row = static_cast<std::uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            auto a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            // The pole rows collapse to a point; skip their empty triangles.
            if (j > 0) m.add_triangle(a, a + 1, a + row + 1);
            // This triangle has its edge on the upper row, which is the pole in the last ring; the
            // one before has its edge on the lower row, the pole in the first.
            if (j < rings - 1) m.add_triangle(a, a + row + 1, a + row);
        }
    m.compute_bounds();
    return m;
}

MeshData make_quad() {
    MeshData m;
    const float h = 0.5f;
    // Faces the camera, which looks along +Z: its normal points back at it.
    add_face(m, {0, 0, -1}, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0});
    m.compute_bounds();
    return m;
}

// Names must match exactly, and a new mesh is built on each call, with the default segment counts.
MeshData make_primitive(std::string_view shape) {
    if (shape == "box") return make_box();
    if (shape == "plane") return make_plane();
    if (shape == "cylinder") return make_cylinder();
    if (shape == "sphere") return make_sphere();
    return {};
}

}  // namespace cb::render
