/*
 * Copies a framebuffer's pixels into memory and saves such a picture as a PNG. Both steps share
 * one layout: four bytes per pixel, rows packed without gaps, bottom row first as OpenGL delivers
 * them. The writer does the flip, so a picture must reach it still bottom-up. Reading needs a
 * current GL context, writing makes no GL calls.
 */
#include "render/screenshot.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "render/gl.h"

namespace cb::render {

Bitmap read_pixels(unsigned source, int width, int height) {
    Bitmap img{width, height,
               std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                         static_cast<std::size_t>(height) * 4)};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // GL_BACK exists only for the window's framebuffer; an offscreen one reads from its colour
    // attachment.
    if (source == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // What was drawn is opaque; a window system must not see through it.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

bool write_png(const std::filesystem::path& file, const Bitmap& image, std::string& error) {
    // What was drawn is opaque: RGB, a quarter smaller than with its alpha.
    const auto row = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> top_down(row * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Walks the source rows backwards: with height 3, output row 0 comes from source row 2.
        const std::uint8_t* from =
            &image.rgba[static_cast<std::size_t>(image.height - 1 - y) * image.width * 4];
        std::uint8_t* to = &top_down[static_cast<std::size_t>(y) * row];
        for (int x = 0; x < image.width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    }
    // Cleared first, or an older failure's reason could end up in the message below.
    errno = 0;
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 3, top_down.data(),
                        static_cast<int>(row))) {
        error = "cannot write " + file.string() +
                (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}  // namespace cb::render
