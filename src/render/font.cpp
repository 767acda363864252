#include "render/font.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>

namespace cb::render {

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cont = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cont >> 6) != 2) ok = false;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::optional<Font> Font::load(const std::filesystem::path& file, Atlas& atlas,
                               std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + file.string() + " (Debian package fonts-dejavu-core)";
        return std::nullopt;
    }
    Font f;
    f.impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto& info = f.impl_->info;
    const unsigned char* data = f.impl_->data.data();
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&info, data, offset)) {
        error = file.string() + ": not a TrueType font";
        return std::nullopt;
    }
    f.impl_->scale = stbtt_ScaleForPixelHeight(&info, kBaseSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    f.ascent_ = static_cast<float>(asc) * f.impl_->scale;
    f.descent_ = static_cast<float>(-desc) * f.impl_->scale;
    f.line_gap_ = static_cast<float>(gap) * f.impl_->scale;

    std::vector<char32_t> set;
    for (char32_t c = 32; c < 127; ++c) set.push_back(c);
    for (char32_t c = 160; c < 256; ++c) set.push_back(c);
    for (char32_t c :
         {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2713, 0xFFFD})
        set.push_back(c);
    for (char32_t c : set) {
        int glyph_index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        if (glyph_index == 0 && c != ' ') continue;
        Glyph g;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, glyph_index, &adv, &lsb);
        g.advance = static_cast<float>(adv) * f.impl_->scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* sdf =
            stbtt_GetGlyphSDF(&info, f.impl_->scale, glyph_index, kSpread,
                              static_cast<unsigned char>(kOnEdge), kPerPixel, &w, &h, &xo, &yo);
        if (sdf) {
            if (auto r = atlas.allocate(w, h)) {
                atlas.put(*r, sdf, w);
                g.region = *r;
                g.x_offset = static_cast<float>(xo);
                g.y_offset = static_cast<float>(yo);
            }
            stbtt_FreeSDF(sdf, nullptr);
        }
        f.glyphs_[c] = g;
    }
    if (!f.glyphs_.count('?')) {
        error = file.string() + ": the font has no '?'";
        return std::nullopt;
    }
    return f;
}

const Glyph& Font::glyph(char32_t c) const {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) it = glyphs_.find('?');
    return it->second;
}

float Font::kerning(char32_t a, char32_t b) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a),
                                                            static_cast<int>(b))) *
           impl_->scale;
}

float Font::measure(std::u32string_view text, float size) const {
    float w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        w += glyph(text[i]).advance;
        if (i + 1 < text.size()) w += kerning(text[i], text[i + 1]);
    }
    return w * size / kBaseSize;
}

std::vector<TextLine> Font::wrap(std::u32string_view text, float size, float max_width) const {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find(U'\n', start);
        std::u32string_view para = text.substr(
            start, nl == std::u32string_view::npos ? std::u32string_view::npos : nl - start);
        // Greedy: add words while they fit.
        std::u32string current;
        std::size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            std::size_t sp = para.find(U' ', i);
            std::u32string_view word = para.substr(
                i, sp == std::u32string_view::npos ? std::u32string_view::npos : sp - i);
            std::u32string candidate = current.empty() && !any
                                           ? std::u32string(word)
                                           : current + U' ' + std::u32string(word);
            if (any && measure(candidate, size) > max_width && !current.empty()) {
                lines.push_back({current, measure(current, size)});
                current = std::u32string(word);
            } else {
                current = candidate;
            }
            any = true;
            if (sp == std::u32string_view::npos) break;
            i = sp + 1;
        }
        lines.push_back({current, measure(current, size)});
        if (nl == std::u32string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace cb::render
