// libFuzzer target for font files: every input is loaded as the UI font and, when it loads,
// measured and wrapped. Loading must succeed or fail with an error; a crash or a sanitizer
// report is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "render/atlas.h"
#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = cb::fuzz::write_input(".ttf", data, size);
    cb::render::Atlas atlas;
    std::string error;
    auto font = cb::render::Font::load(file, atlas, error);
    if (font) {
        const std::u32string text = cb::render::utf8_decode("CITY BUS 12345 \xE2\x82\xAC?");
        font->measure(text, 24);
        font->wrap(text, 24, 80);
    }
    return 0;
}
