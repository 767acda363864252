/*
 * Draws a picture held in an offscreen framebuffer over the whole of whichever framebuffer is
 * bound, scaled to the given size, with a UI layer mixed in on request. bind selects the small
 * framebuffer and builds it on first use or on a change of size; the caller renders into it, binds
 * the destination and calls draw, which samples the colour texture. draw must come after a bind,
 * as the texture does not exist before one.
 */
#include "render/upscale.h"

#include <stdexcept>
#include <string>

#include "render/offscreen_target.h"

namespace cb::render {

namespace {

// Two triangles that cover the screen, corners from the vertex index: the software renderer
// fills such a pair faster than one triangle reaching past the screen.
const char* kVertex = R"(
out vec2 v_uv;
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                    vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
    vec2 p = corners[gl_VertexID];
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kFragment = R"(
uniform sampler2D u_picture;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = vec4(texture(u_picture, v_uv).rgb, 1.0); }
)";

// The UI texel is fetched at the pixel's own position, unscaled, so the UI stays sharp while the
// picture is stretched. Its colour already carries its alpha: at alpha 0.25 it is added as it is
// to 0.75 of the picture.
const char* kFragmentWithUi = R"(
uniform sampler2D u_picture;
uniform sampler2D u_ui;
in vec2 v_uv;
out vec4 o_color;
void main() {
    vec4 ui = texelFetch(u_ui, ivec2(gl_FragCoord.xy), 0);
    o_color = vec4(ui.rgb + texture(u_picture, v_uv).rgb * (1.0 - ui.a), 1.0);
}
)";

}  // namespace

Upscale::Upscale() {
    std::string error;
    auto s = Shader::compile(kVertex, kFragment, error);
    if (!s) throw std::runtime_error("upscale shader: " + error);
    shader_ = std::move(*s);
    s = Shader::compile(kVertex, kFragmentWithUi, error);
    if (!s) throw std::runtime_error("upscale shader: " + error);
    with_ui_ = std::move(*s);
    glGenVertexArrays(1, &vao_);
}

Upscale::~Upscale() {
    release();
    glDeleteVertexArrays(1, &vao_);
}

void Upscale::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // With the names zeroed, a second release deletes nothing and the next bind builds again.
    framebuffer_ = color_ = depth_ = 0;
}

void Upscale::bind(int width, int height) {
    if (width != width_ || height != height_ || !framebuffer_) {
        release();
        width_ = width;
        height_ = height;
        color_ = make_color_texture(width, height, GL_LINEAR);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void Upscale::draw(int width, int height, bool smooth, GLuint ui) const {
    glViewport(0, 0, width, height);
    // Depth testing, blending and culling stay off after the call; a later pass that needs them
    // must turn them on.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const Shader& sh = ui ? with_ui_ : shader_;
    sh.use();
    glUniform1i(sh.uniform("u_picture"), 0);
    if (ui) {
        glUniform1i(sh.uniform("u_ui"), 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, ui);
    }
    // Unit 0 is made active last, so the filter calls below act on the picture's texture and not
    // on the UI's.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

}  // namespace cb::render
