// The renderer's geometry on the CPU: projection and culling, the primitive meshes, glTF
// import; no GL context needed.
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <fstream>

#include "engine/temp_dir.h"
#include "render/gltf_mesh.h"
#include "render/mesh_data.h"
#include "render/render_math.h"

namespace cb::render {
namespace {

// Where a world point lands in normalised device coordinates.
Vec3 ndc(const Mat4& vp, Vec3 p) {
    float x = vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3);
    float y = vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3);
    float z = vp.at(2, 0) * p.x + vp.at(2, 1) * p.y + vp.at(2, 2) * p.z + vp.at(2, 3);
    float w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
    return {x / w, y / w, z / w};
}

TEST(Projection, MapsTheViewIntoClipSpaceWithoutAMirror) {
    // A camera at z = -10 looking along +Z, turned 90 degrees about Y for the second view.
    Mat4 ahead = Mat4::perspective(60, 16.0f / 9, 1, 100) * Mat4::view({0, 0, -10}, {});
    struct Case {
        Vec3 point;
        Vec3 expected;
        const char* what;
    } cases[] = {
        {{0, 0, -9}, {0, 0, -1}, "on the near plane, centred"},
        {{0, 0, 90}, {0, 0, 1}, "on the far plane"},
    };
    for (const auto& c : cases) {
        Vec3 p = ndc(ahead, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.what;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4) << c.what;
    }
    EXPECT_GT(ndc(ahead, {1, 0, 0}).x, 0) << "+X is to the right";
    EXPECT_GT(ndc(ahead, {0, 1, 0}).y, 0) << "+Y is up";
    // The top edge of a 60 degree view at distance d is d tan 30 up.
    EXPECT_NEAR(ndc(ahead, {0, 10 * std::tan(30 * kDegToRad), 0}).y, 1, 1e-4);
    Mat4 right = Mat4::perspective(60, 1, 1, 100) * Mat4::view({0, 0, 0}, Quat::euler(0, 90, 0));
    EXPECT_NEAR(ndc(right, {10, 0, 0}).x, 0, 1e-4) << "turned right, +X is straight ahead";
    EXPECT_GT(ndc(right, {10, 0, -1}).x, 0) << "and -Z is on its right";
}

TEST(Frustum, KeepsWhatIsInViewAndCullsTheRest) {
    Frustum f(Mat4::perspective(60, 16.0f / 9, 0.3f, 100) * Mat4::view({0, 0, 0}, {}));
    struct Case {
        Aabb box;
        bool visible;
        const char* what;
    } cases[] = {
        {{{-1, -1, 9}, {1, 1, 11}}, true, "ahead"},
        {{{-1, -1, -11}, {1, 1, -9}}, false, "behind"},
        {{{-1, -1, 120}, {1, 1, 130}}, false, "past the far clip"},
        {{{-1, -1, 95}, {1, 1, 105}}, true, "across the far clip"},
        {{{60, -1, 9}, {62, 1, 11}}, false, "far to the right"},
        {{{8, -1, 9}, {30, 1, 11}}, true, "reaching into the view from the right"},
        {{{-1, 40, 9}, {1, 42, 11}}, false, "high above"},
    };
    for (const auto& c : cases) EXPECT_EQ(f.intersects(c.box), c.visible) << c.what;
}

TEST(Aabb, GrowsToHoldItsBoxWhenTurned) {
    Aabb unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    Aabb turned = unit.transformed(Mat4::trs({10, 0, 0}, Quat::euler(0, 45, 0), {2, 1, 1}));
    // 2 x 1 footprint turned 45 degrees: each half-extent is (1 + 0.5) / sqrt 2.
    EXPECT_NEAR(turned.extent().x, 1.5f / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(turned.extent().z, 1.5f / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(turned.extent().y, 0.5f, 1e-4);
    EXPECT_NEAR(turned.center().x, 10, 1e-4);
}

// Every triangle counter-clockwise when seen from the side its normals point to.
void expect_outward_winding(const MeshData& m, const char* what) {
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        Vec3 face = cross(b.position - a.position, c.position - a.position);
        EXPECT_LT(dot(face, a.normal + b.normal + c.normal), 0) << what << " triangle " << t / 3;
    }
}

TEST(Primitives, AreOneUnitAcrossWoundOutwardsAndClosed) {
    struct Case {
        const char* shape;
        Vec3 size;
        bool closed;
    } cases[] = {
        {"box", {1, 1, 1}, true},
        {"plane", {1, 0, 1}, false},
        {"cylinder", {1, 1, 1}, true},
        {"sphere", {1, 1, 1}, true},
    };
    for (const auto& c : cases) {
        MeshData m = make_primitive(c.shape);
        ASSERT_FALSE(m.indices.empty()) << c.shape;
        Vec3 size = m.bounds.max - m.bounds.min;
        EXPECT_NEAR(size.x, c.size.x, 1e-4) << c.shape;
        EXPECT_NEAR(size.y, c.size.y, 1e-4) << c.shape;
        EXPECT_NEAR(size.z, c.size.z, 1e-4) << c.shape;
        EXPECT_NEAR(m.bounds.center().y, 0, 1e-4) << c.shape << " is centred on its origin";
        expect_outward_winding(m, c.shape);
        if (c.closed) {
            // A closed surface wound consistently encloses a positive volume (sign from the
            // engine's winding: cross(b - a, c - a) points inwards).
            double volume = 0;
            for (std::size_t t = 0; t < m.indices.size(); t += 3) {
                Vec3 a = m.vertices[m.indices[t]].position,
                     b = m.vertices[m.indices[t + 1]].position,
                     d = m.vertices[m.indices[t + 2]].position;
                volume -= dot(a, cross(b, d)) / 6.0;
            }
            EXPECT_GT(volume, 0.4) << c.shape;
        }
    }
    EXPECT_TRUE(make_primitive("model").indices.empty());
}

// A glTF file with one triangle in the X-Y plane facing +Z (glTF's front: counter-clockwise),
// on a node moved by `translation`, its base colour red.
std::string triangle_gltf(const std::string& extra_accessor = "", int index_count = 3) {
    // Three float3 positions (36 bytes) then three uint16 indices (6 bytes), base64.
    // Positions (0,0,0) (1,0,0) (0,1,0); indices 0 1 2.
    const char* data = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIA";
    return std::string(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0, "translation": [2, 0, 0]}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
      "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
      "buffers": [{"byteLength": 42, "uri": "data:application/octet-stream;base64,)") +
           data + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                      {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                     "min": [0, 0, 0], "max": [1, 1, 0]},
                    {"bufferView": 1, "componentType": 5123, "count": )" +
           std::to_string(index_count) + R"(, "type": "SCALAR"})" + extra_accessor + R"(]})";
}

TEST(Gltf, ModelsComeInMirroredIntoTheEngineAxesWithTheirColours) {
    test::TempDir dir;
    std::ofstream(dir / "tri.gltf") << triangle_gltf();
    auto loaded = load_gltf(dir / "tri.gltf");
    ASSERT_TRUE(std::holds_alternative<MeshData>(loaded)) << std::get<std::string>(loaded);
    const MeshData& m = std::get<MeshData>(loaded);
    ASSERT_EQ(m.indices.size(), 3u);
    // Moved 2 along glTF's X, which is -X here; the triangle spans x in [-3, -2].
    EXPECT_NEAR(m.bounds.min.x, -3, 1e-5);
    EXPECT_NEAR(m.bounds.max.x, -2, 1e-5);
    EXPECT_NEAR(m.bounds.max.y, 1, 1e-5);
    // Its front still faces +Z, and the winding says so.
    for (const auto& v : m.vertices) EXPECT_NEAR(v.normal.z, 1, 1e-5);
    expect_outward_winding(m, "glTF triangle");
    EXPECT_EQ(m.vertices[0].color, 0xff0000ffu) << "red, opaque";
}

TEST(Gltf, BrokenFilesAreRefusedWithAReason) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{ this is not"},
        {"no meshes", R"({"asset": {"version": "2.0"}})"},
        {"an index past the vertices",
         triangle_gltf("", 3).replace(triangle_gltf().find("AAABAAIA"), 8, "AAABAAkA")},
        {"an accessor longer than its buffer", triangle_gltf("", 300)},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / "bad.gltf") << c.text;
        auto loaded = load_gltf(dir / "bad.gltf");
        ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << c.what;
        EXPECT_NE(std::get<std::string>(loaded).find("bad.gltf"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(std::holds_alternative<std::string>(load_gltf(dir / "missing.gltf")));
}

}  // namespace
}  // namespace cb::render

#endif
