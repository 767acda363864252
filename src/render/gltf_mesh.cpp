/*
 * Parses a glTF or GLB file with tinygltf, walks its node tree while multiplying transforms
 * downward, and appends the triangles it finds to a single MeshData. load_gltf picks the root
 * nodes and hands them to Flattener, which recurses through the children and reads attributes and
 * indices through AccessorReader. A reader exists only once its whole range has been checked
 * against the buffer, so its getters check nothing and rely on the caller staying below count()
 * and components(). Trouble inside the model drops just the attribute or primitive concerned; an
 * error string comes back when the file is missing, does not parse or yields no triangles.
 */
#include "render/gltf_mesh.h"

#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace cb::render {

namespace {

// Reads an accessor's elements as floats, checking every offset against its buffer, so a
// malformed file is refused rather than read past its end.
class AccessorReader {
  public:
    // The reader borrows the model's buffer bytes, so the model must outlive it. Nullopt covers
    // both a bad index and data that does not fit its buffer, and callers treat the two alike.
    static std::optional<AccessorReader> make(const tinygltf::Model& model, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
            return std::nullopt;
        const auto& acc = model.accessors[static_cast<std::size_t>(index)];
        // A sparse accessor replaces some of its elements from separate views; reading just the
        // base view would give wrong values, so it is refused.
        if (acc.sparse.isSparse) return std::nullopt;
        if (acc.bufferView < 0 ||
            static_cast<std::size_t>(acc.bufferView) >= model.bufferViews.size())
            return std::nullopt;
        const auto& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
            return std::nullopt;
        const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
        AccessorReader r;
        r.component_size_ =
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
        r.components_ = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type));
        // ByteStride gives the view's own stride, or the packed element size when the view sets
        // none, and -1 when it is invalid. It stays a signed int until the check below has caught
        // that.
        int stride = acc.ByteStride(view);
        if (r.component_size_ <= 0 || r.components_ <= 0 || stride <= 0) return std::nullopt;
        r.type_ = acc.componentType;
        r.normalized_ = acc.normalized;
        r.count_ = acc.count;
        r.stride_ = static_cast<std::size_t>(stride);
        std::size_t element =
            static_cast<std::size_t>(r.component_size_) * static_cast<std::size_t>(r.components_);
        // Offsets and counts come from the file: compared by subtraction, so none can wrap.
        const std::size_t size = buffer.data.size();
        // Testing byteOffset first keeps size - byteOffset from going below zero. With size 100
        // and offset 40, a length of 60 passes and 61 is refused.
        if (view.byteOffset > size || view.byteLength > size - view.byteOffset) return std::nullopt;
        const std::size_t end_of_view = view.byteOffset + view.byteLength;
        if (acc.byteOffset > end_of_view - view.byteOffset) return std::nullopt;
        r.base_ = view.byteOffset + acc.byteOffset;
        // The last element needs only its own bytes, not a full stride. With 36 bytes left and
        // element and stride both 12, (36 - 12) / 12 = 2, so a count of 3 passes and 4 fails. The
        // element test comes first so that the subtraction in the second cannot wrap. An empty
        // accessor passes and is never read.
        if (r.count_ > 0 && (element > end_of_view - r.base_ ||
                             r.count_ - 1 > (end_of_view - r.base_ - element) / r.stride_))
            return std::nullopt;
        r.data_ = buffer.data.data();
        return r;
    }

    std::size_t count() const { return count_; }
    int components() const { return components_; }

    float get(std::size_t i, int c) const {
        // Component c follows its neighbours directly within an element; the stride applies only
        // between elements, which is what lets interleaved attributes work.
        const unsigned char* p =
            data_ + base_ + i * stride_ + static_cast<std::size_t>(c * component_size_);
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                // Copied rather than read through a float pointer, since nothing here guarantees
                // that the offset is aligned for the type. The same holds for the wider integer
                // types below.
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return scaled(*p, 255.0f);
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                return scaled(static_cast<signed char>(*p), 127.0f);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return scaled(v, 65535.0f);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                return scaled(v, 32767.0f);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                // The normalized flag is not applied to this type, and values above 2^24 lose
                // their low bits as floats. Indices therefore go through get_index instead.
                return static_cast<float>(v);
            }
            default:
                return 0;
        }
    }
    // Reads an element's first component as an exact integer, ignoring the normalized flag. The
    // caller must have checked that the accessor has a single component.
    std::uint32_t get_index(std::size_t i) const {
        const unsigned char* p = data_ + base_ + i * stride_;
        switch (type_) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return *p;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v;
                std::memcpy(&v, p, 2);
                return v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            default:
                // A type that cannot hold indices gives the largest value, which fails the range
                // test in Flattener::primitive, so the primitive is dropped.
                return 0xffffffffu;
        }
    }

  private:
    // Maps a normalized integer to 0..1 or -1..1 and passes others through as they are. An
    // unsigned byte 51 becomes 51 / 255 = 0.2; a signed byte -128 would give -1.008, hence the
    // lower clamp.
    template <class T>
    float scaled(T v, float max) const {
        float f = static_cast<float>(v);
        return normalized_ ? std::max(f / max, -1.0f) : f;
    }
    const unsigned char* data_ = nullptr;
    std::size_t base_ = 0, stride_ = 0, count_ = 0;
    int component_size_ = 0, components_ = 0, type_ = 0;
    bool normalized_ = false;
};

using M4 = std::array<double, 16>;  // column-major

// Composes so that b is applied first and then a. Element (row, col) sits at col * 4 + row, which
// puts the translation at 12, 13 and 14.
M4 multiply(const M4& a, const M4& b) {
    M4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    return r;
}

// The node's local transform. A full matrix takes precedence; otherwise it is built as translation
// * rotation * scale, with each part left at its identity when the file does not give it.
M4 node_matrix(const tinygltf::Node& n) {
    M4 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (n.matrix.size() == 16) {
        for (std::size_t i = 0; i < 16; ++i) m[i] = n.matrix[i];
        return m;
    }
    double t[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    double q[4] = {0, 0, 0, 1};
    if (n.translation.size() == 3) std::copy(n.translation.begin(), n.translation.end(), t);
    if (n.scale.size() == 3) std::copy(n.scale.begin(), n.scale.end(), s);
    if (n.rotation.size() == 4) std::copy(n.rotation.begin(), n.rotation.end(), q);
    // glTF stores quaternions as x, y, z, w, and the formula below expects unit length. For a
    // quarter turn about Z, z = w = 0.7071, so r[0][0] = 0 and r[1][0] = 1: the X axis turns onto
    // Y.
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    // Scaling whole columns applies the scale before the rotation, along the node's own axes.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row][col] * s[col];
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    return m;
}

// The inverse transpose of the upper 3x3, for normals.
std::array<double, 9> normal_matrix(const M4& m) {
    // Normals need this matrix because a non-uniform scale tilts them wrongly under the plain one.
    // For a scale of (2, 1, 1), c00 = 1, c11 = c22 = 2 and det = 2, giving a diagonal of 0.5, 1,
    // 1.
    auto a = [&](int row, int col) { return m[col * 4 + row]; };
    double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    double c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    double c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    double c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    double c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    double c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    double c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    double det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // A node flattened by a zero scale has no inverse, but its cofactors still carry a direction,
    // and the result is normalized later. Scale (1, 1, 0) leaves only c22 = 1, so normals point
    // along Z. Otherwise the division also supplies the sign, which matters for mirroring nodes.
    if (std::abs(det) < 1e-30) det = 1;
    // Row-major cofactor matrix / det is the inverse transpose.
    return {c00 / det, c01 / det, c02 / det, c10 / det, c11 / det,
            c12 / det, c20 / det, c21 / det, c22 / det};
}

// Red goes in the lowest byte, so on a little-endian machine memory holds r, g, b, a, the order in
// which GpuMesh feeds colours to GL. (1, 0.5, 0, 1) packs to 0xff0080ff, as 127.5 rounds to 128.
std::uint32_t pack_color(double r, double g, double b, double a) {
    auto c = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Appends to the same output over many node() calls. A mesh used by several nodes is added again
// for each of them, with that node's transform baked into its vertices.
class Flattener {
  public:
    Flattener(const tinygltf::Model& model, MeshData& out) : model_(model), out_(out) {}

    // Nodes may form cycles in a malformed file; the depth limit stops that.
    void node(int index, const M4& parent, int depth) {
        if (depth > 64 || index < 0 || static_cast<std::size_t>(index) >= model_.nodes.size())
            return;
        const auto& n = model_.nodes[static_cast<std::size_t>(index)];
        // The parent goes on the left, so a point passes through the node's own transform first
        // and then through its ancestors'.
        M4 world = multiply(parent, node_matrix(n));
        if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < model_.meshes.size())
            for (const auto& prim : model_.meshes[static_cast<std::size_t>(n.mesh)].primitives)
                primitive(prim, world);
        for (int child : n.children) node(child, world, depth + 1);
    }

  private:
    void primitive(const tinygltf::Primitive& prim, const M4& m) {
        // -1 is tinygltf's value for a mode left unset, which glTF defines as triangles. Strips,
        // fans, lines and points are skipped.
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) return;
        auto attr = [&](const char* name) -> std::optional<AccessorReader> {
            auto it = prim.attributes.find(name);
            if (it == prim.attributes.end()) return std::nullopt;
            return AccessorReader::make(model_, it->second);
        };
        auto pos = attr("POSITION");
        if (!pos || pos->components() != 3) return;
        auto nrm = attr("NORMAL");
        // Optional attributes are read with the position's index, so one with a different count
        // would be read past its end. It is dropped and the primitive drawn without it.
        if (nrm && (nrm->components() != 3 || nrm->count() != pos->count())) nrm.reset();
        auto uv = attr("TEXCOORD_0");
        if (uv && (uv->components() != 2 || uv->count() != pos->count())) uv.reset();
        auto col = attr("COLOR_0");
        if (col && (col->components() < 3 || col->count() != pos->count())) col.reset();

        double base[4] = {1, 1, 1, 1};
        std::uint32_t glow = 0;
        if (prim.material >= 0 &&
            static_cast<std::size_t>(prim.material) < model_.materials.size()) {
            const auto& material = model_.materials[static_cast<std::size_t>(prim.material)];
            const auto& f = material.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) std::copy(f.begin(), f.end(), base);
            const auto& e = material.emissiveFactor;
            // Without emission glow stays 0, alpha included; any positive channel gives a packed
            // colour with full alpha.
            if (e.size() == 3 && (e[0] > 0 || e[1] > 0 || e[2] > 0))
                glow = pack_color(e[0], e[1], e[2], 1);
        }
        auto nm = normal_matrix(m);
        // X is negated only after the complete node transform, so the matrices above work purely
        // in glTF's axes.
        auto place = [&](std::size_t i) {
            double x = pos->get(i, 0), y = pos->get(i, 1), z = pos->get(i, 2);
            // Right-handed to left-handed: mirror X.
            return Vec3{static_cast<float>(-(m[0] * x + m[4] * y + m[8] * z + m[12])),
                        static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                        static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
        };
        // Applies the same X mirror as place. The matrix nm is row-major, unlike m, hence the
        // consecutive indices in a row.
        auto turn = [&](double x, double y, double z) {
            Vec3 v{static_cast<float>(-(nm[0] * x + nm[1] * y + nm[2] * z)),
                   static_cast<float>(nm[3] * x + nm[4] * y + nm[5] * z),
                   static_cast<float>(nm[6] * x + nm[7] * y + nm[8] * z)};
            return v.normalized();
        };

        std::vector<std::uint32_t> corners;
        if (prim.indices >= 0) {
            auto idx = AccessorReader::make(model_, prim.indices);
            if (!idx || idx->components() != 1) return;
            corners.reserve(idx->count());
            for (std::size_t i = 0; i < idx->count(); ++i) {
                std::uint32_t v = idx->get_index(i);
                // One index out of range drops the whole primitive. Nothing has been added to the
                // output by this point, so no half-built geometry stays behind.
                if (v >= pos->count()) return;
                corners.push_back(v);
            }
        } else {
            // Without indices the vertices are taken in file order, three to a triangle.
            for (std::size_t i = 0; i < pos->count(); ++i)
                corners.push_back(static_cast<std::uint32_t>(i));
        }

        auto vertex = [&](std::size_t i, Vec3 flat_normal) {
            Vec3 p = place(i);
            Vec3 n = nrm ? turn(nrm->get(i, 0), nrm->get(i, 1), nrm->get(i, 2)) : flat_normal;
            Vec2 t = uv ? Vec2{uv->get(i, 0), uv->get(i, 1)} : Vec2{};
            double c[4] = {base[0], base[1], base[2], base[3]};
            // Vertex colours multiply the material's base colour. A three-component colour leaves
            // the material's alpha as it is.
            if (col)
                for (int k = 0; k < col->components() && k < 4; ++k) c[k] *= col->get(i, k);
            // A vertex with a NaN or infinite value is zeroed rather than left out, because
            // triangles find their vertices by position in the output.
            if (!finite(p) || !finite(n)) p = n = Vec3{};
            auto v = out_.add_vertex(p, n, t, pack_color(c[0], c[1], c[2], c[3]));
            out_.vertices[v].emission = glow;
            return v;
        };

        if (nrm) {
            // Shared vertices keep their smooth normals.
            auto first = static_cast<std::uint32_t>(out_.vertices.size());
            // Adding every position in order puts file vertex k at first + k: with 100 vertices
            // already in the mesh, corner 7 becomes 107.
            for (std::size_t i = 0; i < pos->count(); ++i) vertex(i, {});
            // The bound ignores one or two leftover corners, so five corners make one triangle.
            for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
                out_.add_triangle(first + corners[t], first + corners[t + 1],
                                  first + corners[t + 2]);
        } else {
            // No normals: each triangle gets its own face normal, from glTF's CCW front side.
            for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
                // Example: a = (0,0,0), b = (1,0,0), c = (0,1,0) faces +Z in glTF. Mirrored, b is
                // (-1,0,0), and cross(c - a, b - a) is (0,0,1), still +Z.
                Vec3 a = place(corners[t]), b = place(corners[t + 1]), c = place(corners[t + 2]);
                // After the mirror the front side's normal is cross(c - a, b - a).
                Vec3 n = cross(c - a, b - a).normalized();
                // Corners are not shared here, since neighbouring faces need different normals at
                // the same place. A cube of 12 triangles gets 36 vertices.
                auto i0 = vertex(corners[t], n), i1 = vertex(corners[t + 1], n),
                     i2 = vertex(corners[t + 2], n);
                out_.add_triangle(i0, i1, i2);
            }
        }
    }

    const tinygltf::Model& model_;
    MeshData& out_;
};

// The result must be true, because tinygltf fails the whole load when an image callback reports
// false.
bool skip_images(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                 const unsigned char*, int, void*) {
    // Models are coloured by their materials' base colours; their images are not used.
    return true;
}

}  // namespace

std::variant<MeshData, std::string> load_gltf(const std::filesystem::path& file) {
    // With an error_code the file test reports trouble as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return file.string() + ": no such model file";
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skip_images, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = file.extension() == ".glb"
                  ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                  : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
    if (!ok) return file.string() + ": " + (err.empty() ? "not a glTF file" : err);

    MeshData mesh;
    Flattener flat(model, mesh);
    const M4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!model.scenes.empty()) {
        // defaultScene is -1 when the file names none, and it may also be out of range; both fall
        // back to the first scene.
        int s = model.defaultScene >= 0 &&
                        static_cast<std::size_t>(model.defaultScene) < model.scenes.size()
                    ? model.defaultScene
                    : 0;
        for (int n : model.scenes[static_cast<std::size_t>(s)].nodes) flat.node(n, identity, 0);
    } else {
        // No scene: every node that is nobody's child is a root.
        std::vector<bool> child(model.nodes.size(), false);
        for (const auto& n : model.nodes)
            for (int c : n.children)
                if (c >= 0 && static_cast<std::size_t>(c) < child.size())
                    child[static_cast<std::size_t>(c)] = true;
        // If the nodes form nothing but a cycle, each is somebody's child, no root is found and
        // the check below reports an empty model.
        for (std::size_t n = 0; n < model.nodes.size(); ++n)
            if (!child[n]) flat.node(static_cast<int>(n), identity, 0);
    }
    // Also reached when the model had primitives but each of them was skipped.
    if (mesh.indices.empty()) return file.string() + ": the model has no triangles";
    // Has to follow the last added vertex; GpuMesh copies these bounds as they stand.
    mesh.compute_bounds();
    return mesh;
}

}  // namespace cb::render
