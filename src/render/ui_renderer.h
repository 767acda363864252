// Draws a UiBatch over whatever was rendered: one pass, alpha blended, no depth, with the
// atlas (font, icons) bound for shapes that need no texture of their own.
#pragma once

#include <string>

#include "render/atlas.h"
#include "render/gl.h"
#include "render/shader.h"
#include "render/ui_batch.h"

namespace cb::render {

class UiRenderer {
  public:
    // Throws std::runtime_error when the shaders do not build (a broken GL driver).
    explicit UiRenderer(const Atlas& atlas);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void draw(const UiBatch& batch, int width, int height);

  private:
    struct Program {
        Shader shader;
        GLint u_screen = -1, u_tex = -1;
    };
    Program programs_[3];  // by UiMode
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
};

}  // namespace cb::render
