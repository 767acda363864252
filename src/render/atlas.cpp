/*
 * Packs one-byte-per-pixel images into a kSize square, left to right on shelves stacked along y;
 * allocate reserves a region and put then copies the rows into it.
 */
#include "render/atlas.h"

#include <cstring>

namespace cb::render {

std::optional<AtlasRegion> Atlas::allocate(int width, int height) {
    const int gap = 1;  // keeps linear filtering from bleeding between neighbours
    if (width + gap > kSize || height + gap > kSize) return std::nullopt;
    // A new shelf starts below the tallest entry of the current one, gap included: heights 10 and
    // 14 move it by 15.
    if (shelf_x_ + width + gap > kSize) {
        shelf_y_ += shelf_height_;
        shelf_x_ = 0;
        shelf_height_ = 0;
    }
    if (shelf_y_ + height + gap > kSize) return std::nullopt;
    AtlasRegion r{shelf_x_, shelf_y_, width, height};
    shelf_x_ += width + gap;
    shelf_height_ = std::max(shelf_height_, height + gap);
    return r;
}

void Atlas::put(const AtlasRegion& r, const std::uint8_t* rows, int stride) {
    for (int y = 0; y < r.height; ++y)
        std::memcpy(
            &pixels_[static_cast<std::size_t>(r.y + y) * kSize + static_cast<std::size_t>(r.x)],
            rows + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(r.width));
}

void Atlas::make_solid() {
    if (has_solid_) return;
    if (auto r = allocate(4, 4)) {
        std::uint8_t full[16];
        std::memset(full, 255, sizeof full);
        put(*r, full, 4);
        // Only the inner 2x2 is handed out, so linear filtering at its edges still reads 255.
        solid_ = {r->x + 1, r->y + 1, 2, 2};
        has_solid_ = true;
    }
}

}  // namespace cb::render
