/*
 * Turns a texture asset into RGBA bytes from the first source that applies: its file, a checker,
 * or a single pixel of its colour. For a file, make_texture_image checks the name with
 * is_content_path, then the claimed size, and only then decodes; a failure at any of these steps
 * fills `error` and returns the single pixel. `error` is not cleared on success, so the caller has
 * to pass it in empty.
 */
#include "render/texture_image.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>

namespace cb::render {

namespace {

// No texture of the game comes near it; decoded, it is 256 MB.
constexpr int kMaxImageSide = 8192;

// Clamped before the cast, so that 1.2 gives 255 instead of wrapping round; rounded to nearest, so
// 0.5 (127.5) gives 128.
std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

Bitmap plain(Color c) {
    return {1, 1, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
}

}  // namespace

bool is_content_path(const std::filesystem::path& file) {
    // The root name is checked by itself because on Windows "C:x.png" has one without being
    // absolute.
    if (file.empty() || file.is_absolute() || file.has_root_name()) return false;
    // Whole components are compared: "a/../b.png" is refused, "a..b.png" passes.
    for (const auto& part : file)
        if (part == "..") return false;
    return true;
}

Bitmap make_texture_image(const Texture& t, const std::filesystem::path& content_dir,
                          std::string& error) {
    if (!t.file.empty()) {
        if (!is_content_path(t.file)) {
            error = "texture " + t.name() + ": \"" + t.file + "\" is not a file below content/";
            return plain(t.color);
        }
        auto path = content_dir / t.file;
        int w = 0, h = 0, n = 0;
        // The size a file claims is what decoding it takes: a few bytes may claim gigabytes.
        if (stbi_info(path.string().c_str(), &w, &h, &n) &&
            (w > kMaxImageSide || h > kMaxImageSide)) {
            error = "texture " + t.name() + ": " + path.string() + " claims " + std::to_string(w) +
                    " x " + std::to_string(h) + " pixels, more than " +
                    std::to_string(kMaxImageSide) + " a side";
            return plain(t.color);
        }
        stbi_uc* px = stbi_load(path.string().c_str(), &w, &h, &n, 4);
        if (!px) {
            error = "texture " + t.name() + ": cannot read " + path.string() + " (" +
                    (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
            return plain(t.color);
        }
        Bitmap img{w, h,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(w) *
                                             static_cast<std::size_t>(h) * 4)};
        const auto row = static_cast<std::size_t>(w) * 4;
        // stb_image puts the top row first by default, a Bitmap the bottom one: with h = 3, row 0
        // is copied from source row 2.
        for (int y = 0; y < h; ++y)
            std::copy_n(
                px + static_cast<std::size_t>(h - 1 - y) * row, row,
                img.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row));
        stbi_image_free(px);
        const float tint[4] = {t.color.r, t.color.g, t.color.b, t.color.a};
        // White would leave the bytes as they are. Otherwise i % 4 picks the channel: a red byte
        // of 200 with a red tint of 0.5 becomes 100.
        if (!(t.color == Color{1, 1, 1, 1}))
            for (std::size_t i = 0; i < img.rgba.size(); ++i)
                img.rgba[i] = byte(static_cast<float>(img.rgba[i]) / 255.0f * tint[i % 4]);
        return img;
    }
    if (t.checker > 0) {
        // Eight pixels a square keeps the squares crisp under linear filtering.
        int squares = std::min(t.checker, 64);
        // With at most 64 squares the side stays within 512 pixels and the image within 1 MB.
        int side = squares * 8;
        Bitmap img{side, side,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(side * side) * 4)};
        Color dark{t.color.r * 0.72f, t.color.g * 0.72f, t.color.b * 0.72f, t.color.a};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                Color c = ((x / 8 + y / 8) % 2 == 0) ? t.color : dark;
                auto* p = &img.rgba[static_cast<std::size_t>(y * side + x) * 4];
                p[0] = byte(c.r);
                p[1] = byte(c.g);
                p[2] = byte(c.b);
                p[3] = byte(c.a);
            }
        return img;
    }
    return plain(t.color);
}

}  // namespace cb::render
