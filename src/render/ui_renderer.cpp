#include "render/ui_renderer.h"

#include <cstddef>
#include <stdexcept>

namespace cb::render {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec3 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
flat out vec2 v_half;
flat out vec3 v_params;
void main() {
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_half = a_half;
    v_params = a_params;
}
)";

// One fragment shader per mode. params: corner radius (field: edge smoothing), mode, bias.
const char* kFragmentHead = R"(
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec2 v_half;
flat in vec3 v_params;
out vec4 o_color;
// Coverage of a rounded rect at this fragment, smoothed over a pixel.
float rounded(float r) {
    vec2 q = abs(v_local) - v_half + r;
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    return clamp(0.5 - dist, 0.0, 1.0);
}
)";

const char* kTexturedBody = R"(
void main() {
    vec4 c = v_color * texture(u_tex, v_uv);
    if (v_params.x > 0.0) c.a *= rounded(v_params.x);
    o_color = c;
}
)";

const char* kFieldBody = R"(
void main() {
    float d = texture(u_tex, v_uv).r + v_params.z;
    float w = v_params.x;
    o_color = vec4(v_color.rgb, v_color.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

const char* kSolidBody = R"(
void main() { o_color = vec4(v_color.rgb, v_color.a * rounded(v_params.x)); }
)";

const void* offset(std::size_t bytes) {
    // GL takes offsets into the bound buffer as pointers.
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

UiRenderer::UiRenderer(const Atlas& atlas) {
    const char* bodies[3] = {kTexturedBody, kFieldBody, kSolidBody};
    for (int m = 0; m < 3; ++m) {
        std::string error;
        auto s = Shader::compile(kVertex, std::string(kFragmentHead) + bodies[m], error);
        if (!s) throw std::runtime_error("UI shader: " + error);
        programs_[m].shader = std::move(*s);
        programs_[m].u_screen = programs_[m].shader.uniform("u_screen");
        programs_[m].u_tex = programs_[m].shader.uniform("u_tex");
    }

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Atlas::kSize, Atlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offset(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, hw)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, radius)));
    glBindVertexArray(0);
}

UiRenderer::~UiRenderer() {
    glDeleteTextures(1, &atlas_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void UiRenderer::draw(const UiBatch& batch, int width, int height) {
    if (batch.vertices().empty()) return;
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (auto& p : programs_) {
        p.shader.use();
        glUniform2f(p.u_screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(p.u_tex, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.vertices().size() * sizeof(UiVertex)),
                 batch.vertices().data(), GL_STREAM_DRAW);
    for (const auto& d : batch.draws()) {
        programs_[d.mode].shader.use();
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : atlas_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace cb::render
