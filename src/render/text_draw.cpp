/*
 * Lays out a label and adds one quad per visible glyph to the UI batch. The text is decoded and
 * wrapped once, then the same lines are walked twice, first for the shadow and then for the text
 * itself. Positions are in pixels with y pointing up, so later lines have smaller y.
 */
#include "render/text_draw.h"

namespace cb::render {

Align parse_align(std::string_view a) {
    if (a == "left") return Align::left;
    if (a == "right") return Align::right;
    return Align::center;
}

namespace {

void draw_lines(UiBatch& batch, const Font& font, const std::vector<TextLine>& lines, Rect2 box,
                const TextStyle& st, Vec2 offset, Color color, float bias, UiPlacement at) {
    const float k = st.size / Font::kBaseSize;
    const float line = font.line_height() * k;
    const float total = line * static_cast<float>(lines.size());
    // The block of lines is centred, then lowered by the ascent to the first baseline. With centre
    // 100, two lines of 40 and a scaled ascent of 30, the baselines are 110 and 70.
    float baseline = box.center().y + total / 2 - font.ascent() * k + offset.y;
    for (const auto& l : lines) {
        // The line width is used unscaled, unlike the glyph metrics, so it must already be in
        // pixels at this size.
        float x = st.align == Align::left    ? box.min.x
                  : st.align == Align::right ? box.max.x - l.width
                                             : box.center().x - l.width / 2;
        x += offset.x;
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            const Glyph& g = font.glyph(l.text[i]);
            // A glyph without a picture, such as a space, draws nothing but still advances x.
            if (g.region.width > 0) {
                float left = x + g.x_offset * k;
                float top = baseline - g.y_offset * k;
                Rect2 r{{left, top - static_cast<float>(g.region.height) * k},
                        {left + static_cast<float>(g.region.width) * k, top}};
                batch.field(r, g.region, color, bias, at);
            }
            x += g.advance * k;
            if (i + 1 < l.text.size()) x += font.kerning(l.text[i], l.text[i + 1]) * k;
        }
        baseline -= line;
    }
}

}  // namespace

void draw_text(UiBatch& batch, const Font& font, std::string_view utf8, Rect2 box,
               const TextStyle& st, UiPlacement at) {
    if (utf8.empty() || st.size <= 0 || st.color.a <= 0) return;
    // The wrap width never drops below one font size, however narrow the box.
    auto lines = font.wrap(utf8_decode(utf8), st.size, std::max(box.size().x, st.size));
    if (st.shadow) {
        // Scaled by the text's alpha, so the shadow fades with it. At size 32 it sits 0.96 pixels
        // right and 1.6 down.
        Color shadow{0, 0, 0, 0.45f * st.color.a};
        draw_lines(batch, font, lines, box, st, {st.size * 0.03f, -st.size * 0.05f}, shadow, 0.08f,
                   at);
    }
    draw_lines(batch, font, lines, box, st, {0, 0}, st.color, 0, at);
}

}  // namespace cb::render
