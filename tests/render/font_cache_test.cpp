// The font's glyph cache: made once, read back the same, and a bad one never in the way.
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <fstream>

#include "engine/temp_dir.h"
#include "render/font.h"

namespace cb::render {
namespace {

// Loads the same font with and without a cache file and compares the outcomes glyph by glyph. A
// font loaded with an empty cache path is the reference; fonts loaded through a fresh, reused or
// spoiled cache must match it in atlas pixels, packing position and metrics. The file's write time
// and size then tell whether the cache was left alone or written again.
struct Loaded {
    // On the heap, so its address stays the same when a Loaded is moved. Declared before the font,
    // it is also destroyed after it.
    std::unique_ptr<Atlas> atlas = std::make_unique<Atlas>();
    std::unique_ptr<Font> font;
};

Loaded load(const std::filesystem::path& cache) {
    Loaded out;
    std::string error;
    auto f = Font::load(CITYBUS_FONT_FILE, *out.atlas, error, cache);
    // Not fatal, so a failed load returns a null font, which expect_same stops at before using it.
    EXPECT_TRUE(f) << error;
    if (f) out.font = std::make_unique<Font>(std::move(*f));
    return out;
}

void expect_same(const Loaded& a, const Loaded& b) {
    ASSERT_TRUE(a.font && b.font);
    EXPECT_EQ(a.atlas->pixels(), b.atlas->pixels());
    // Compared beside the pixels because a restored atlas must also continue packing from the same
    // place.
    EXPECT_EQ(a.atlas->shelf().x, b.atlas->shelf().x);
    EXPECT_EQ(a.atlas->shelf().y, b.atlas->shelf().y);
    // A string object rather than the bare literal, whose terminating zero the loop would visit as
    // a character.
    for (char32_t c : std::u32string(U"Aa?\u20AC\u00E9 g")) {
        const Glyph &ga = a.font->glyph(c), &gb = b.font->glyph(c);
        EXPECT_EQ(ga.region.x, gb.region.x);
        EXPECT_EQ(ga.region.y, gb.region.y);
        EXPECT_EQ(ga.region.width, gb.region.width);
        EXPECT_EQ(ga.advance, gb.advance);
        EXPECT_EQ(ga.y_offset, gb.y_offset);
    }
    EXPECT_EQ(a.font->measure(U"Level 10", 30), b.font->measure(U"Level 10", 30));
}

TEST(FontCache, IsWrittenOnceAndReadBackAsTheGlyphsWereMade) {
    test::TempDir dir;
    auto cache = dir / "glyphs.cache";
    Loaded made = load({});
    Loaded first = load(cache);
    ASSERT_TRUE(std::filesystem::exists(cache));
    // Taken between the two loads, so a rewrite by the second would show as a changed time.
    auto written = std::filesystem::last_write_time(cache);
    Loaded second = load(cache);
    expect_same(made, first);
    expect_same(made, second);
    EXPECT_EQ(std::filesystem::last_write_time(cache), written);
}

TEST(FontCache, ABadCacheIsMadeAgain) {
    test::TempDir dir;
    auto cache = dir / "glyphs.cache";
    Loaded made = load({});
    load(cache);
    auto good_size = std::filesystem::file_size(cache);
    const struct {
        const char* what;
        // Run only inside the loop below, each time on a good cache that was just made.
        std::function<void()> spoil;
    } cases[] = {
        {"cut short", [&] { std::filesystem::resize_file(cache, good_size / 2); }},
        {"empty", [&] { std::filesystem::resize_file(cache, 0); }},
        {"another font's",
         [&] {
             // Opening for both reading and writing keeps the contents, so one byte changes and
             // the file's size gives no hint.
             std::fstream f(cache, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(20);
             f.put('#');
         }},
        {"glyphs outside the atlas",
         [&] {
             std::string key_end = std::to_string(Atlas::kSize);
             std::ifstream in(cache, std::ios::binary);
             std::string all((std::istreambuf_iterator<char>(in)), {});
             // Closed before the same file is opened again for truncation; its bytes are already
             // in memory.
             in.close();
             std::size_t at = all.find(key_end) + key_end.size() + 4 + 4;  // count, code point
             std::int32_t far = 5000;
             // Overwrites four bytes in place, so the length stays right and only the glyph's
             // position is wrong.
             all.replace(at, 4, reinterpret_cast<const char*>(&far), 4);
             std::ofstream(cache, std::ios::binary | std::ios::trunc) << all;
         }},
        {"a directory in its place",
         [&] {
             // The file has to go first, because a directory cannot be created under a name
             // already taken. The load must then manage with a cache it can neither read nor
             // write.
             std::filesystem::remove(cache);
             std::filesystem::create_directory(cache);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears a directory left by an earlier case, so the order of the cases does not matter.
        if (std::filesystem::is_directory(cache)) std::filesystem::remove(cache);
        load(cache);
        c.spoil();
        Loaded again = load(cache);
        expect_same(made, again);
        // Written afresh where it could be.
        if (!std::filesystem::is_directory(cache)) {
            // The same font gives a cache of the same size, so a file left cut short or empty
            // would show here.
            EXPECT_EQ(std::filesystem::file_size(cache), good_size);
        }
    }
}

}  // namespace
}  // namespace cb::render

#endif
