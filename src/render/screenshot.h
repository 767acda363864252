// Reading back what was drawn and saving it as a PNG.
#pragma once

#include <filesystem>
#include <string>

#include "render/texture_image.h"

namespace cb::render {

// The pixels of framebuffer `source` (0: the window's back buffer), rows from the bottom.
Bitmap read_pixels(unsigned source, int width, int height);

// Writes the image as a PNG (rows from the top, as image files have them); false with
// `error` set when the file cannot be written.
bool write_png(const std::filesystem::path& file, const Bitmap& image, std::string& error);

}  // namespace cb::render
