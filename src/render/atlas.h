// One single-channel texture for everything the UI draws from distance fields: the font's
// glyphs and the icons of sprites without a texture. A distance field stores, per pixel,
// how far the pixel is from the shape's edge (0.5 on the edge, more inside), so one small
// bitmap draws sharply at any size and gives outlines for free. Shelf-packed once at start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace cb::render {

// How the atlas encodes distance: kOnEdge on the edge, kPerPixel more for each pixel inside
// (at the size the shape was made), so the field reaches 0 and 1 kSpread pixels out and in.
inline constexpr int kSpread = 6;
inline constexpr float kOnEdge = 128.0f;
inline constexpr float kPerPixel = 128.0f / kSpread;

struct AtlasRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

class Atlas {
  public:
    static constexpr int kSize = 1024;
    Atlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {}

    // Room for a bitmap of this size, or none when full.
    std::optional<AtlasRegion> allocate(int width, int height);
    void put(const AtlasRegion& r, const std::uint8_t* rows, int stride);
    std::uint8_t at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
    }
    std::uint8_t& at(int x, int y) {
        return pixels_[static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)];
    }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Where the packing stands, so an atlas filled from a cache packs on from there.
    struct Shelf {
        int x = 0, y = 0, height = 0;
    };
    Shelf shelf() const { return {shelf_x_, shelf_y_, shelf_height_}; }
    void set_shelf(Shelf s) {
        shelf_x_ = s.x;
        shelf_y_ = s.y;
        shelf_height_ = s.height;
    }
    // Reserves a small fully-inside patch, so solid shapes draw through the same texture.
    void make_solid();
    const AtlasRegion& solid() const { return solid_; }

  private:
    std::vector<std::uint8_t> pixels_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
    AtlasRegion solid_;
    bool has_solid_ = false;
};

}  // namespace cb::render
