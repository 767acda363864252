// The UI of one frame as triangles, built on the CPU and drawn in one pass (ui_renderer.h).
// Positions are screen pixels with the origin at the bottom left. Consecutive shapes that
// sample the same texture share a draw call; everything drawn from the atlas (text, icons,
// plain shapes) shares one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"
#include "render/atlas.h"

namespace cb::render {

struct UiVertex {
    float x, y;           // screen pixels
    float u, v;           // texture coordinates
    std::uint32_t color;  // RGBA8
    float lx, ly;         // position in the unrotated rect, from its centre, pixels
    float hw, hh;         // half the rect's size, pixels
    float radius;         // corner radius, pixels; kField: half the edge's smoothing, field units
    float mode;           // kTextured, kField or kSolid
    float bias;           // kField: moves the edge outwards (field units), for soft shadows
};

enum UiMode { kTextured = 0, kField = 1, kSolid = 2 };

// Where a shape goes after its rect's own rotation and its parents': an affine map of
// screen pixels, p' = (a x + c y + tx, b x + d y + ty). Identity for unrotated UI.
struct UiPlacement {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Counter-clockwise by `degrees` (as the engine's Rect::rotation) about `pivot`.
    static UiPlacement rotation(float degrees, Vec2 pivot);
    // This placement followed by `outer`.
    UiPlacement then(const UiPlacement& outer) const;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
};

class UiBatch {
  public:
    // Consecutive shapes of one mode and texture: one draw call, with the shader of that mode
    // (the software renderer runs every instruction of a shader for every pixel).
    struct Draw {
        unsigned texture = 0;  // 0: the atlas
        UiMode mode = kSolid;
        std::size_t first = 0;
        std::size_t count = 0;  // vertices
    };

    void clear();
    void solid(Rect2 r, Color c, float radius = 0, UiPlacement at = {});
    void image(Rect2 r, unsigned texture, Color c, float radius = 0, UiPlacement at = {},
               Vec2 uv_min = {0, 0}, Vec2 uv_max = {1, 1});
    // A distance-field region of the atlas (glyph or icon) stretched over r.
    void field(Rect2 r, const AtlasRegion& region, Color c, float bias = 0, UiPlacement at = {});

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<Draw>& draws() const { return draws_; }

  private:
    void quad(Rect2 r, unsigned texture, Vec2 uv0, Vec2 uv1, Color c, float radius, UiMode mode,
              float bias, UiPlacement at);
    std::vector<UiVertex> vertices_;
    std::vector<Draw> draws_;
};

std::uint32_t pack_rgba(Color c);

}  // namespace cb::render
