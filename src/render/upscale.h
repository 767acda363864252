// The screen camera's picture drawn below the screen's size and scaled up to it: a
// framebuffer of that size (colour as a texture, depth) and the pass that draws its colour
// over the whole screen, filtered. Software renderers scale a texture on a full-screen
// quad much faster than they blit between framebuffers.
#pragma once

#include "render/gl.h"
#include "render/shader.h"

namespace cb::render {

class Upscale {
  public:
    Upscale();
    ~Upscale();
    Upscale(const Upscale&) = delete;
    Upscale& operator=(const Upscale&) = delete;

    // Binds the small framebuffer, made (or resized) to width x height.
    void bind(int width, int height);
    // Draws what was drawn into it over the bound framebuffer of the given size, filtered
    // (`smooth`) or each small pixel as a block, which software renderers do in half the time
    // and which looks even where the scale is a whole number. With `ui` (a picture of the
    // screen's size in premultiplied colour, UiRenderer's cache) laid over it in the same pass.
    void draw(int width, int height, bool smooth, GLuint ui = 0) const;

  private:
    void release();

    Shader shader_, with_ui_;
    GLuint vao_ = 0, framebuffer_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace cb::render
