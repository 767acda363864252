// Draws a UiBatch over whatever was rendered: one pass, alpha blended, no depth, with the
// atlas (font, icons) bound for shapes that need no texture of their own.
//
// Or cached: the batch is drawn into a picture of its own (premultiplied alpha, the screen's
// size) and only the tiles whose triangles changed since the last frame are drawn again, so
// a HUD whose buttons, labels and banners stand still costs the software renderer only the
// tiles around its needle, numbers and minimap dots. The picture is then laid over the scene
// in the pass that scales the scene up (Upscale::draw) or by composite().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/atlas.h"
#include "render/gl.h"
#include "render/shader.h"
#include "render/ui_batch.h"

namespace cb::render {

// Which tiles of the screen a batch's triangles touch, and which of them changed since the
// batch given last time (every triangle in a tile, in order, with its mode and texture).
// Triangles with a texture of their own may show a picture that changes without their
// vertices changing (a camera's target): their tiles are always redrawn.
class UiTiles {
  public:
    static constexpr int kTile = 32;  // pixels
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;  // pixels, from the bottom left
        bool operator==(const Box&) const = default;
    };

    void update(const UiBatch& batch, int width, int height);
    // Redraws everything next time.
    void invalidate() { last_.clear(); }

    // Tiles to redraw, joined into boxes.
    const std::vector<Box>& dirty() const { return dirty_; }
    // Tiles with any triangle, joined into boxes.
    const std::vector<Box>& covered() const { return covered_; }
    // Triangles [first, last) of draw `d` that reach into `box` (first == last: none).
    std::pair<std::size_t, std::size_t> reaching(const UiBatch& batch, std::size_t d,
                                                 const Box& box) const;

  private:
    void join(const std::vector<std::uint8_t>& marked, std::vector<Box>& out) const;
    std::size_t index(int col, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col);
    }

    int width_ = 0, height_ = 0, cols_ = 0, rows_ = 0;
    std::vector<std::uint64_t> hash_, last_;
    std::vector<std::uint8_t> live_, used_;
    // Each triangle's tile range, inclusive: x0, y0, x1, y1.
    std::vector<std::array<int, 4>> spans_;
    std::vector<Box> dirty_, covered_;
};

class UiRenderer {
  public:
    // Throws std::runtime_error when the shaders do not build (a broken GL driver).
    explicit UiRenderer(const Atlas& atlas);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void draw(const UiBatch& batch, int width, int height);

    // Brings the cached picture up to date with `batch`; the bound framebuffer stays bound.
    void update_cache(const UiBatch& batch, int width, int height);
    // The picture (0 before the first update).
    GLuint cache_texture() const { return cache_color_; }
    // Lays the picture over the bound framebuffer, only over the tiles the UI covers.
    void composite(int width, int height);
    // Tiles redrawn by the last update_cache (for tests and measurements).
    int redrawn_pixels() const { return redrawn_pixels_; }

  private:
    struct Program {
        Shader shader;
        GLint u_screen = -1, u_tex = -1;
    };
    void begin(int width, int height);
    void upload(const UiBatch& batch);
    void release_cache();

    Program programs_[3];  // by UiMode
    Shader composite_;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    GLuint cache_framebuffer_ = 0, cache_color_ = 0;
    GLuint box_vao_ = 0, box_vbo_ = 0;
    int cache_width_ = 0, cache_height_ = 0;
    int redrawn_pixels_ = 0;
    UiTiles tiles_;
};

}  // namespace cb::render
