// A mesh in GPU buffers, drawn many times at once: each instance brings its own model matrix
// and colour from an instance buffer (see Instance), so a street of identical boxes is one
// draw call.
#pragma once

#include <cstddef>

#include "render/gl.h"
#include "render/mesh_data.h"

namespace cb::render {

// One drawn copy: the model matrix (column-major), the colour multiplied into it and the
// light it gives off (rgb: the material's emission, a: how strongly the mesh's own emissive
// colours glow).
struct Instance {
    float model[16];
    float color[4];
    float emission[4] = {0, 0, 0, 0};
};

// Vertex attribute locations shared by the mesh shaders.
namespace attrib {
inline constexpr GLuint kPosition = 0;
inline constexpr GLuint kNormal = 1;
inline constexpr GLuint kUv = 2;
inline constexpr GLuint kColor = 3;
inline constexpr GLuint kModel = 4;  // four columns: 4..7
inline constexpr GLuint kInstanceColor = 8;
inline constexpr GLuint kEmission = 9;
inline constexpr GLuint kInstanceEmission = 10;
}  // namespace attrib

class GpuMesh {
  public:
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // Draws `count` instances whose data starts `byte_offset` into `instances`.
    void draw(GLuint instances, std::size_t byte_offset, int count) const;
    const Aabb& bounds() const { return bounds_; }
    bool empty() const { return index_count_ == 0; }

  private:
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLsizei index_count_ = 0;
    Aabb bounds_;
};

}  // namespace cb::render
