/*
 * Uploads a MeshData once into static vertex and index buffers, then draws any number of copies
 * from an instance buffer that the caller owns. The constructor records in the vertex array
 * whatever stays the same between draws; draw() adds the per-instance pointers and issues one
 * instanced call. Construction, drawing and destruction all need the GL context to be current.
 */
#include "render/gpu_mesh.h"

namespace cb::render {

namespace {
const void* offset(std::size_t bytes) {
    // GL takes offsets into the bound buffer as pointers.
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}
}  // namespace

GpuMesh::GpuMesh(const MeshData& data)
    : index_count_(static_cast<GLsizei>(data.indices.size())), bounds_(data.bounds) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so it must be bound already, and draw() need not
    // bind the indices again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(attrib::kPosition);
    glVertexAttribPointer(attrib::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          offset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(attrib::kNormal);
    glVertexAttribPointer(attrib::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          offset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(attrib::kUv);
    glVertexAttribPointer(attrib::kUv, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(attrib::kColor);
    // GL_TRUE turns the bytes 0..255 into 0..1 for the shader.
    glVertexAttribPointer(attrib::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offset(offsetof(Vertex, color)));
    glEnableVertexAttribArray(attrib::kEmission);
    glVertexAttribPointer(attrib::kEmission, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offset(offsetof(Vertex, emission)));
    // Covers the four matrix columns and, as the fifth, kInstanceColor at location 8. Divisor 1
    // advances them once per instance instead of once per vertex. Their pointers are set in
    // draw().
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(attrib::kModel + i);
        glVertexAttribDivisor(attrib::kModel + i, 1);
    }
    glEnableVertexAttribArray(attrib::kInstanceEmission);
    glVertexAttribDivisor(attrib::kInstanceEmission, 1);
    glBindVertexArray(0);
}

GpuMesh::~GpuMesh() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
}

void GpuMesh::draw(GLuint instances, std::size_t byte_offset, int count) const {
    if (count <= 0 || index_count_ == 0) return;
    glBindVertexArray(vao_);
    // Each pointer call below captures the buffer bound at that moment, so this has to come first.
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    // Column i starts 16 * i bytes into the instance, at 0, 16, 32 and 48. Adding byte_offset lets
    // several batches share one buffer.
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(attrib::kModel + i, 4, GL_FLOAT, GL_FALSE, stride,
                              offset(byte_offset + std::size_t{16} * i));
    glVertexAttribPointer(attrib::kInstanceColor, 4, GL_FLOAT, GL_FALSE, stride,
                          offset(byte_offset + offsetof(Instance, color)));
    glVertexAttribPointer(attrib::kInstanceEmission, 4, GL_FLOAT, GL_FALSE, stride,
                          offset(byte_offset + offsetof(Instance, emission)));
    glDrawElementsInstanced(GL_TRIANGLES, index_count_, GL_UNSIGNED_INT, nullptr, count);
}

}  // namespace cb::render
