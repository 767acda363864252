// Text: decoding, measuring and wrapping with the real font (no GL context needed).
#ifdef CITYBUS_HAVE_DESKTOP

#include <gtest/gtest.h>

#include "render/font.h"
#include "render/text_draw.h"

namespace cb::render {
namespace {

// Each fixture test gets a freshly loaded font and atlas from SetUp() and checks one stage of text
// on its way to the screen: widths, then wrapped lines, then vertices in a box; the decoding test
// needs neither. If the font fails to load, the fatal assertion ends SetUp() and gtest skips the
// test body, so the null pointer is not reached.
class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto f = Font::load(CITYBUS_FONT_FILE, atlas, error);
        ASSERT_TRUE(f) << error;
        font = std::make_unique<Font>(std::move(*f));
    }
    // Declared before the font so that it is destroyed after it.
    Atlas atlas;
    std::unique_ptr<Font> font;
};

TEST(Utf8, DecodesTextAndReplacesWhatIsMalformed) {
    struct Case {
        // Some literals are split because a hex escape takes every hex digit that follows: \xAC
        // and 5 would merge into one number. In E2 28 A1 the 28 is an ordinary "(" and survives
        // between two replacements.
        std::string text;
        std::u32string expected;
    } cases[] = {
        {"Bus 3", U"Bus 3"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC"
         "5",
         U"\u20AC5"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},                       // a byte that starts nothing
        {"\xC3", U"\uFFFD"},                 // cut short
        {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},  // a bad continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_decode(c.text), c.expected) << c.text;
}

TEST_F(Text, WidthGrowsWithSizeAndLength) {
    float w32 = font->measure(U"CityBus", 32);
    EXPECT_NEAR(font->measure(U"CityBus", 64), 2 * w32, 0.01);
    EXPECT_GT(font->measure(U"CityBus coach", 32), w32);
    EXPECT_GT(w32, 32 * 2.5f);
    EXPECT_LT(w32, 32 * 5.0f);
}

TEST_F(Text, WrapsAtSpacesToFitItsWidth) {
    const float size = 30;
    std::u32string text = U"Watch a video to pay the toll";
    float full = font->measure(text, size);
    struct Case {
        // Widths derive from the font's own measurements. The last holds little more than an "a",
        // so each of the seven words gets its own line.
        float width;
        std::size_t lines;
    } cases[] = {{full + 1, 1}, {full * 0.6f, 2}, {font->measure(U"a", size) + 1, 7}};
    for (const auto& c : cases) {
        auto lines = font->wrap(text, size, c.width);
        EXPECT_EQ(lines.size(), c.lines) << "width " << c.width;
        std::u32string joined;
        for (const auto& l : lines) {
            // Only a word alone on its line may be wider than the box.
            if (l.text.find(U' ') != std::u32string::npos) {
                EXPECT_LE(l.width, c.width) << "width " << c.width;
            }
            // Wrapping drops the space at a break, so one space between lines must restore the
            // text exactly.
            joined += (joined.empty() ? U"" : U" ") + l.text;
        }
        EXPECT_EQ(joined, text) << "no word is lost or split";
    }
    EXPECT_EQ(font->wrap(U"Level\ncomplete", size, 1000).size(), 2u) << "a newline breaks the line";
    EXPECT_EQ(font->wrap(U"Superlongword", size, 10).size(), 1u)
        << "a word wider than the box stands alone";
}

TEST_F(Text, AlignmentPlacesTheLineInItsBox) {
    Rect2 box{{100, 100}, {500, 160}};
    auto left_edge = [&](Align a) {
        UiBatch b;
        TextStyle st;
        st.size = 30;
        st.align = a;
        // A shadow would add vertices of its own and widen the measured extent.
        st.shadow = false;
        draw_text(b, *font, "Coins", box, st);
        // If nothing is drawn these seeds survive: the height checks pass, but the edge checks
        // below fail.
        float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
        for (const auto& v : b.vertices()) {
            min_x = std::min(min_x, v.x);
            max_x = std::max(max_x, v.x);
            min_y = std::min(min_y, v.y);
            max_y = std::max(max_y, v.y);
        }
        EXPECT_GT(min_y, box.min.y - 10);
        EXPECT_LT(max_y, box.max.y + 10);
        return std::pair{min_x, max_x};
    };
    auto [l0, l1] = left_edge(Align::left);
    auto [c0, c1] = left_edge(Align::center);
    auto [r0, r1] = left_edge(Align::right);
    EXPECT_NEAR(l0, box.min.x, 8);
    EXPECT_NEAR(r1, box.max.x, 8);
    EXPECT_NEAR((c0 + c1) / 2, box.center().x, 8);
    EXPECT_EQ(parse_align("left"), Align::left);
    EXPECT_EQ(parse_align("anything else"), Align::center);
}

}  // namespace
}  // namespace cb::render

#endif
