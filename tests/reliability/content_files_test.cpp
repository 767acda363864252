// Content files that are empty, cut short or of another format are refused with a reason,
// never read past their end: the font (a start-up error), images and models (a logged
// fallback, since they load when first drawn).
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "citybus_paths.h"
#include "engine/temp_dir.h"
#include "render/atlas.h"
#include "render/font.h"
#include "render/gltf_mesh.h"
#include "render/texture_image.h"

namespace cb::render {
namespace {

namespace fs = std::filesystem;

// Reads the whole file unchanged. A file that cannot be opened gives an empty string rather than
// an error, so a caller notices a wrong path by checking the size.
std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file made from a good one: cut, emptied, or replaced by another format's bytes.
struct Damage {
    const char* name;
    std::string (*make)(const std::string& good, const std::string& other);
};

// substr stops at the end of the string, so a cut only damages a file longer than the cut: a
// 3000-byte source would come out of the 4000-byte one whole. The half cut scales with the file,
// leaving 5000 bytes of 10000.
const Damage damages[] = {
    {"empty", [](const std::string&, const std::string&) { return std::string(); }},
    {"cut to its header", [](const std::string& g, const std::string&) { return g.substr(0, 12); }},
    {"cut short", [](const std::string& g, const std::string&) { return g.substr(0, 4000); }},
    {"cut in half",
     [](const std::string& g, const std::string&) { return g.substr(0, g.size() / 2); }},
    {"another format", [](const std::string&, const std::string& o) { return o; }},
};

TEST(ContentFiles, ADamagedFontIsRefusedWithAReason) {
    const std::string good = bytes_of(CITYBUS_FONT_FILE);
    const std::string png = bytes_of(fs::path(CITYBUS_CONTENT_DIR) / "textures" / "asphalt.png");
    // Above 10000 bytes each cut really removes something: 12 and 4000 are well below it, and the
    // half drops at least 5000. A font that could not be read comes back empty and stops the test
    // here too.
    ASSERT_GT(good.size(), 10000u);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        test::TempDir dir;
        std::ofstream(dir / "font.ttf", std::ios::binary) << d.make(good, png);
        Atlas atlas;
        std::string error;
        EXPECT_FALSE(Font::load(dir / "font.ttf", atlas, error));
        EXPECT_NE(error.find("font.ttf"), std::string::npos) << error;
    }
}

TEST(ContentFiles, ADamagedImageIsThePlainColourWithAReason) {
    const std::string good = bytes_of(fs::path(CITYBUS_CONTENT_DIR) / "textures" / "asphalt.png");
    // Here the font plays the foreign format. Its first 20000 bytes are enough, as they only have
    // to be something other than an image.
    const std::string font = bytes_of(CITYBUS_FONT_FILE).substr(0, 20000);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        test::TempDir dir;
        std::ofstream(dir / "t.png", std::ios::binary) << d.make(good, font);
        Texture t;
        t.file = "t.png";
        t.color = {0.5f, 0.25f, 1, 1};
        std::string error;
        Bitmap image = make_texture_image(t, dir.path(), error);
        EXPECT_NE(error, "");
        EXPECT_EQ(image.width, 1);
        EXPECT_EQ(image.height, 1);
    }
}

TEST(ContentFiles, AnImageClaimingATooLargeSizeIsRefusedBeforeItIsDecoded) {
    // 17 bytes the image fuzzer found: an uncompressed TGA header claiming 65535 x 3585
    // pixels, 940 MB once decoded.
    const unsigned char tga[] = {0x01, 0x00, 0x02, 0x00, 0x7f, 0x7f, 0xff, 0xff, 0xff,
                                 0xff, 0x00, 0x02, 0xff, 0xff, 0x01, 0x0e, 0x08};
    test::TempDir dir;
    // The length is passed explicitly because the bytes include zeros; streamed as a C string,
    // they would stop at the first one.
    std::ofstream(dir / "big.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga), sizeof tga);
    Texture t;
    t.file = "big.png";
    std::string error;
    Bitmap image = make_texture_image(t, dir.path(), error);
    // The width alone breaks the limit, 65535 against 8192, while 3585 would pass. Matching the
    // limit in the message tells this refusal apart from a failed decode.
    EXPECT_NE(error.find("more than 8192 a side"), std::string::npos) << error;
    EXPECT_EQ(image.width, 1);
}

TEST(ContentFiles, ADamagedModelIsRefusedWithAReason) {
    const std::string good =
        bytes_of(fs::path(CITYBUS_CONTENT_DIR) / "models" / "bus_city_body.glb");
    const std::string png = bytes_of(fs::path(CITYBUS_CONTENT_DIR) / "textures" / "asphalt.png");
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        test::TempDir dir;
        std::ofstream(dir / "m.glb", std::ios::binary) << d.make(good, png);
        auto result = load_gltf(dir / "m.glb");
        // The string alternative holds the reason for a refusal. This has to be an ASSERT, since
        // the std::get below throws when the variant holds anything else.
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_NE(std::get<std::string>(result).find("m.glb"), std::string::npos);
    }
}

}  // namespace
}  // namespace cb::render

#endif
