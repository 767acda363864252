// libFuzzer target for texture images: every input is a texture asset's file. A file that
// cannot be used gives the plain colour and an error; a crash, a sanitizer report or an
// image of other than width x height pixels is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "render/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = cb::fuzz::write_input(".png", data, size);
    cb::Texture texture;
    texture.file = file.filename().string();
    texture.color = {1, 0.5f, 1, 1};
    std::string error;
    cb::render::Bitmap image = cb::render::make_texture_image(texture, file.parent_path(), error);
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        std::abort();
    return 0;
}
