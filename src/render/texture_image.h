// The pixels of a texture asset: an image file below content/ tinted by the asset's colour,
// a checker pattern of `checker` squares a side (ground and roads), or a plain colour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets.h"

namespace cb::render {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t>
        rgba;  // rows from the bottom, as OpenGL and texture coordinates count
};

// Always gives an image; when the file cannot be used, `error` says why and the image is the
// plain colour, so a missing texture looks flat rather than breaking the frame.
Bitmap make_texture_image(const Texture& texture, const std::filesystem::path& content_dir,
                          std::string& error);

// A file name a content asset may use: relative, inside content/, no "..".
bool is_content_path(const std::filesystem::path& file);

}  // namespace cb::render
