// A framebuffer of its own to draw a frame into (screenshots, tests, the benchmark), so
// what a hidden or missing window shows does not matter.
#pragma once

#include "render/gl.h"

namespace cb::render {

// An empty RGBA8 texture to draw into and sample from (mirror views, the scaled scene, the
// cached UI), clamped at its edges; `filter` is GL_LINEAR or GL_NEAREST. Left bound.
GLuint make_color_texture(int width, int height, GLint filter);

class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    GLuint id() const { return framebuffer_; }
    bool complete() const { return complete_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_, height_;
    bool complete_ = false;
};

}  // namespace cb::render
