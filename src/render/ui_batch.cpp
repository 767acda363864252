#include "render/ui_batch.h"

#include <algorithm>
#include <cmath>

namespace cb::render {

std::uint32_t pack_rgba(Color c) {
    auto b = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

UiPlacement UiPlacement::rotation(float degrees, Vec2 pivot) {
    float cs = std::cos(degrees * kDegToRad), sn = std::sin(degrees * kDegToRad);
    return {cs,
            sn,
            -sn,
            cs,
            pivot.x - cs * pivot.x + sn * pivot.y,
            pivot.y - sn * pivot.x - cs * pivot.y};
}

UiPlacement UiPlacement::then(const UiPlacement& o) const {
    return {o.a * a + o.c * b, o.b * a + o.d * b,          o.a * c + o.c * d,
            o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

void UiBatch::clear() {
    vertices_.clear();
    draws_.clear();
}

void UiBatch::quad(Rect2 r, unsigned texture, Vec2 uv0, Vec2 uv1, Color c, float radius,
                   UiMode mode, float bias, UiPlacement at) {
    if (c.a <= 0.0f) return;
    Vec2 half = r.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    Vec2 centre = r.center();
    // A pixel of margin around shapes with a computed edge, so its smoothing is not cut off.
    const float m = mode == kSolid || (mode == kTextured && radius > 0) ? 1.0f : 0.0f;
    float rad = mode == kField ? radius : std::min({radius, half.x, half.y});
    float du = (uv1.x - uv0.x) / (2 * half.x), dv = (uv1.y - uv0.y) / (2 * half.y);
    std::uint32_t col = pack_rgba(c);
    auto corner = [&](float sx, float sy) {
        float lx = sx * (half.x + m);
        float ly = sy * (half.y + m);
        Vec2 p = at.apply({centre.x + lx, centre.y + ly});
        float u = uv0.x + (lx + half.x) * du;
        float v = uv0.y + (ly + half.y) * dv;
        return UiVertex{p.x, p.y, u, v, col, lx, ly, half.x, half.y, rad, static_cast<float>(mode),
                        bias};
    };
    UiVertex a = corner(-1, -1), b = corner(1, -1), cc = corner(1, 1), d = corner(-1, 1);
    if (draws_.empty() || draws_.back().texture != texture || draws_.back().mode != mode)
        draws_.push_back({texture, mode, vertices_.size(), 0});
    vertices_.insert(vertices_.end(), {a, b, cc, a, cc, d});
    draws_.back().count += 6;
}

void UiBatch::solid(Rect2 r, Color c, float radius, UiPlacement at) {
    quad(r, 0, {0, 0}, {0, 0}, c, radius, kSolid, 0, at);
}

void UiBatch::image(Rect2 r, unsigned texture, Color c, float radius, UiPlacement at, Vec2 uv_min,
                    Vec2 uv_max) {
    quad(r, texture, uv_min, uv_max, c, radius, kTextured, 0, at);
}

void UiBatch::field(Rect2 r, const AtlasRegion& g, Color c, float bias, UiPlacement at) {
    const float s = 1.0f / Atlas::kSize;
    // Atlas rows run from the top, screen y from the bottom: v runs downwards.
    Vec2 uv0{static_cast<float>(g.x) * s, static_cast<float>(g.y + g.height) * s};
    Vec2 uv1{static_cast<float>(g.x + g.width) * s, static_cast<float>(g.y) * s};
    // The edge is smoothed over about one screen pixel: a field unit spans 255 / kPerPixel
    // atlas pixels, and the quad shows the region at this many screen pixels per atlas pixel.
    float pixels_per_texel = std::max(r.size().x / static_cast<float>(std::max(g.width, 1)), 1e-3f);
    float smoothing = 0.7f * (kPerPixel / 255.0f) / pixels_per_texel;
    quad(r, 0, uv0, uv1, c, smoothing, kField, bias, at);
}

}  // namespace cb::render
