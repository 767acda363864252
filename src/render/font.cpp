#include "render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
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

std::optional<Font> Font::load(const std::filesystem::path& file, Atlas& atlas, std::string& error,
                               const std::filesystem::path& cache) {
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

    if (cache.empty() || !f.read_cache(cache, cache_key(file), atlas)) {
        f.make_glyphs(atlas);
        if (!cache.empty()) f.write_cache(cache, cache_key(file), atlas);
    }
    if (!f.glyphs_.count('?')) {
        error = file.string() + ": the font has no '?'";
        return std::nullopt;
    }
    return f;
}

void Font::make_glyphs(Atlas& atlas) {
    auto& info = impl_->info;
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
        g.advance = static_cast<float>(adv) * impl_->scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* sdf =
            stbtt_GetGlyphSDF(&info, impl_->scale, glyph_index, kSpread,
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
        glyphs_[c] = g;
    }
}

// The glyph cache: what make_glyphs() made, for a font file as it was (path, size and
// time), with this code's glyph set and field settings. Anything else is a different font.
std::string Font::cache_key(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // As a 64-bit count: the clock's own type is 128 bits wide in some standard libraries.
    auto time = static_cast<long long>(
        std::filesystem::last_write_time(file, ec).time_since_epoch().count());
    return "citybus glyphs 1 " + file.string() + " " + std::to_string(size) + " " +
           std::to_string(time) + " " + std::to_string(kBaseSize) + " " + std::to_string(kSpread) +
           " " + std::to_string(Atlas::kSize);
}

namespace {

template <class T>
void put(std::ostream& out, T v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool get(std::istream& in, T& v) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

}  // namespace

bool Font::read_cache(const std::filesystem::path& cache, const std::string& key, Atlas& atlas) {
    std::ifstream in(cache, std::ios::binary);
    if (!in) return false;
    std::string stored(key.size(), '\0');
    if (!in.read(stored.data(), static_cast<std::streamsize>(stored.size())) || stored != key)
        return false;
    std::uint32_t count = 0;
    if (!get(in, count) || count > 4096) return false;
    std::unordered_map<char32_t, Glyph> glyphs;
    int used_rows = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t c = 0;
        Glyph g;
        if (!get(in, c) || !get(in, g.region.x) || !get(in, g.region.y) ||
            !get(in, g.region.width) || !get(in, g.region.height) || !get(in, g.x_offset) ||
            !get(in, g.y_offset) || !get(in, g.advance))
            return false;
        const AtlasRegion& r = g.region;
        if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 || r.x + r.width > Atlas::kSize ||
            r.y + r.height > Atlas::kSize)
            return false;
        used_rows = std::max(used_rows, r.y + r.height + 1);
        glyphs[c] = g;
    }
    Atlas::Shelf shelf;
    if (!get(in, shelf.x) || !get(in, shelf.y) || !get(in, shelf.height)) return false;
    if (shelf.x < 0 || shelf.y < 0 || shelf.height < 0 || shelf.x > Atlas::kSize ||
        shelf.y + shelf.height > Atlas::kSize || used_rows > shelf.y + shelf.height)
        return false;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(shelf.y + shelf.height) * Atlas::kSize);
    if (!in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size())))
        return false;
    atlas.put({0, 0, Atlas::kSize, shelf.y + shelf.height}, rows.data(), Atlas::kSize);
    atlas.set_shelf(shelf);
    glyphs_ = std::move(glyphs);
    return true;
}

void Font::write_cache(const std::filesystem::path& cache, const std::string& key,
                       const Atlas& atlas) const {
    // Written beside and renamed over, so a reader never sees half a file.
    std::filesystem::path part = cache;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(key.data(), static_cast<std::streamsize>(key.size()));
        put(out, static_cast<std::uint32_t>(glyphs_.size()));
        for (const auto& [c, g] : glyphs_) {
            put(out, static_cast<std::uint32_t>(c));
            put(out, g.region.x);
            put(out, g.region.y);
            put(out, g.region.width);
            put(out, g.region.height);
            put(out, g.x_offset);
            put(out, g.y_offset);
            put(out, g.advance);
        }
        Atlas::Shelf shelf = atlas.shelf();
        put(out, shelf.x);
        put(out, shelf.y);
        put(out, shelf.height);
        out.write(reinterpret_cast<const char*>(atlas.pixels().data()),
                  static_cast<std::streamsize>(static_cast<std::size_t>(shelf.y + shelf.height) *
                                               Atlas::kSize));
        if (!out) return;
    }
    std::error_code ec;
    std::filesystem::rename(part, cache, ec);
    if (ec) std::filesystem::remove(part, ec);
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
