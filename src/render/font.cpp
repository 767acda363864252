/*
 * Checks and loads a TrueType font, fills the atlas with distance fields for a fixed set of
 * characters, and measures and wraps text with the resulting metrics. Font::load() reads the file
 * into Impl, runs FontCheck over the bytes, and only then lets stb_truetype parse them. Glyphs
 * come from read_cache() when its key matches, otherwise from make_glyphs(), whose result
 * write_cache() saves. Advances, offsets and kerning are in pixels at kBaseSize, and measure()
 * scales to the size asked for. stb and FontCheck keep reading Impl's bytes, so these must not
 * change after loading.
 */
#include "render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace cb::render {

namespace {

// stb_truetype trusts every offset in the file. Everything it reads is checked here first:
// the table directory, the tables it needs, the character map, the metrics and each glyph's
// outline, so a damaged file is refused with a reason and a damaged glyph is left out.
class FontCheck {
  public:
    explicit FontCheck(const std::vector<unsigned char>& data) : d_(data) {}

    // The reason the file cannot be used, or "".
    std::string check_tables() {
        if (d_.size() < 12) return "too short for a font";
        const std::uint32_t version = u32(0);
        if (version != 0x00010000 && version != 0x74727565)  // TrueType outlines only
            return "not a TrueType font";
        const std::size_t tables = u16(4);
        if (12 + 16 * tables > d_.size()) return "the table directory is cut short";
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t rec = 12 + 16 * i;
            const std::uint64_t offset = u32(rec + 8), length = u32(rec + 12);
            // Added in 64 bits: as 32-bit numbers 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
            if (offset + length > d_.size()) return "a table runs past the end of the file";
            std::string tag(reinterpret_cast<const char*>(&d_[rec]), 4);
            tables_[tag] = {static_cast<std::size_t>(offset), static_cast<std::size_t>(length)};
        }
        for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
            if (!tables_.count(tag)) return std::string("no ") + tag + " table";
        const Span head = tables_["head"], hhea = tables_["hhea"], maxp = tables_["maxp"];
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6)
            return "a header table is cut short";
        const std::size_t units_per_em = u16(head.offset + 18);
        if (units_per_em < 16 || units_per_em > 16384) return "bad units per em";
        glyphs_ = u16(maxp.offset + 4);
        long_loca_ = u16(head.offset + 50) == 1;
        if (u16(head.offset + 50) > 1) return "unknown glyph location format";
        const Span loca = tables_["loca"];
        // One entry more than there are glyphs, because a glyph ends where the next one starts:
        // 100 glyphs take 202 bytes in the short format, 404 in the long one.
        if (loca.length < (glyphs_ + 1) * (long_loca_ ? 4u : 2u)) return "loca is cut short";
        const std::size_t metrics = u16(hhea.offset + 34);
        if (metrics == 0 || metrics > glyphs_) return "bad number of glyph metrics";
        // The first glyphs have an advance and a bearing, 4 bytes; the rest have a 2-byte bearing
        // and share the last advance. With 5 glyphs and 3 metrics that is 12 + 4 = 16 bytes.
        if (tables_["hmtx"].length < 4 * metrics + 2 * (glyphs_ - metrics))
            return "hmtx is cut short";
        if (std::string e = check_cmap(); !e.empty()) return e;
        return "";
    }

    std::size_t glyph_count() const { return glyphs_; }
    // A font without a kern table, or with no subtables in it, passes. Otherwise the pairs must
    // fit: 18 bytes of headers and 6 per pair, so 100 pairs need 618. On false, load() switches
    // kerning off and keeps the font.
    bool kern_sound() {
        auto it = tables_.find("kern");
        if (it == tables_.end()) return true;
        const Span k = it->second;
        if (k.length < 4) return false;
        if (u16(k.offset + 2) == 0) return true;
        if (k.length < 18) return false;
        return 18 + 6 * static_cast<std::size_t>(u16(k.offset + 10)) <= k.length;
    }

    // Whether stb can draw glyph g: its outline (and those it is made of) lie in the file.
    bool glyph_sound(std::size_t g, int depth = 0) {
        // The depth limit ends the recursion for a composite that contains itself, directly or
        // through others.
        if (g >= glyphs_ || depth > 8) return false;
        const Span glyf = tables_["glyf"], loca = tables_["loca"];
        const std::size_t a = long_loca_ ? u32(loca.offset + 4 * g) : 2u * u16(loca.offset + 2 * g);
        const std::size_t b =
            long_loca_ ? u32(loca.offset + 4 * g + 4) : 2u * u16(loca.offset + 2 * g + 2);
        if (a > b || b > glyf.length) return false;
        if (a == b) return true;  // no outline (a space)
        const std::size_t start = glyf.offset + a, end = glyf.offset + b;
        if (end - start < 10) return false;
        const auto contours = static_cast<std::int16_t>(u16(start));
        std::size_t p = start + 10;
        if (contours >= 0) {
            const auto n = static_cast<std::size_t>(contours);
            if (p + 2 * n + 2 > end) return false;
            // The last contour's end index is the last point's: ends of 3 and 7 mean 8 points.
            std::size_t points = n == 0 ? 0 : u16(p + 2 * (n - 1)) + 1u;
            p += 2 * n;
            p += 2 + u16(p);  // instructions
            // Flags with their repeats, then how many bytes the x and y values take.
            std::size_t x_bytes = 0, y_bytes = 0;
            // A flag byte with the 8 bit set is followed by a repeat count: a count of 3 makes it
            // stand for 4 points.
            for (std::size_t i = 0; i < points;) {
                if (p >= end) return false;
                const unsigned flags = d_[p++];
                std::size_t repeat = 1;
                if (flags & 8) {
                    if (p >= end) return false;
                    repeat += d_[p++];
                }
                // A coordinate takes one byte if short, none if it equals the previous one, else
                // two. Flags of 10 with a repeat byte of 3 give 4 x bytes and 8 y bytes.
                x_bytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
                y_bytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
                i += repeat;
            }
            // A repeat running past the last point only adds to the bytes wanted, which makes the
            // test stricter.
            return p + x_bytes + y_bytes <= end;
        }
        for (;;) {  // a composite: each part another glyph, placed
            if (p + 4 > end) return false;
            const unsigned flags = u16(p);
            const std::size_t part = u16(p + 2);
            if (!(flags & 2)) return false;  // parts placed by point numbers: stb asserts
            p += 4 + ((flags & 1) ? 4 : 2);
            // The transform that follows: one scale, separate x and y scales, or a 2 by 2 matrix,
            // at 2 bytes a value.
            p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
            if (p > end || !glyph_sound(part, depth + 1)) return false;
            // Each turn moves p by at least 6 bytes, so a chain of parts ends with the glyph's
            // bytes at the latest.
            if (!(flags & 32)) return true;
        }
    }

  private:
    struct Span {
        std::size_t offset = 0, length = 0;
    };

    // Offsets in the subtable records count from the start of cmap. The other subtables are
    // checked as well as the chosen one, but a format stb does not read is an error only in the
    // chosen one.
    std::string check_cmap() {
        const Span cmap = tables_["cmap"];
        if (cmap.length < 4) return "cmap is cut short";
        const std::size_t subtables = u16(cmap.offset + 2);
        if (4 + 8 * subtables > cmap.length) return "cmap is cut short";
        // The map stb reads: the last Unicode or Windows Unicode one, as its own search goes.
        std::size_t chosen = subtables;
        for (std::size_t i = 0; i < subtables; ++i) {
            const std::size_t platform = u16(cmap.offset + 4 + 8 * i);
            const std::size_t encoding = u16(cmap.offset + 4 + 8 * i + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = i;
        }
        if (chosen == subtables) return "no Unicode character map";
        for (std::size_t i = 0; i < subtables; ++i) {
            const std::size_t at = u32(cmap.offset + 4 + 8 * i + 4);
            if (at + 4 > cmap.length) return "a character map lies outside cmap";
            const std::size_t s = cmap.offset + at, room = cmap.length - at;
            const unsigned format = u16(s);
            std::size_t need = 0;
            if (format == 0) {
                need = 262;
            } else if (format == 4) {
                if (room < 14) return "a character map is cut short";
                const std::size_t segs = u16(s + 6) / 2u;
                // 14 bytes of header, four arrays of 2 bytes per segment and 2 bytes of padding:
                // 40 segments need 336.
                need = 16 + 8 * segs;
                if (segs == 0 || need > room) return "a character map is cut short";
                // stb's search steps come from the file: they must be the ones segs gives.
                std::size_t range = 2;
                unsigned selector = 0;
                // Finds the largest power of two within 2 * segs and the steps to it. For 39
                // segments range is 64, selector 5 and the last field 78 - 64 = 14.
                while (range * 2 <= 2 * segs) {
                    range *= 2;
                    ++selector;
                }
                if (u16(s + 8) != range || u16(s + 10) != selector ||
                    u16(s + 12) != 2 * segs - range)
                    return "a character map's search table is wrong";
                // Glyph ids reached through idRangeOffset must lie in the map too.
                for (std::size_t k = 0; k < segs; ++k) {
                    const std::size_t end_code = u16(s + 14 + 2 * k);
                    const std::size_t start_code = u16(s + 16 + 2 * segs + 2 * k);
                    const std::size_t range_at = s + 16 + 6 * segs + 2 * k;
                    const std::size_t offset = u16(range_at);
                    // An offset of 0 means the glyph id comes from the delta alone. A segment that
                    // ends before it starts is skipped before the subtraction below could wrap.
                    if (offset == 0 || end_code < start_code) continue;
                    // The offset counts from its own place in the file: for codes 65 to 90 and an
                    // offset of 100, the last id ends 100 + 50 + 2 = 152 bytes after range_at.
                    if (range_at + offset + 2 * (end_code - start_code) + 2 > s + room)
                        return "a character map points outside itself";
                }
            } else if (format == 6) {
                if (room < 10) return "a character map is cut short";
                need = 10 + 2 * static_cast<std::size_t>(u16(s + 8));
            } else if (format == 12 || format == 13) {
                if (room < 16) return "a character map is cut short";
                need = 16 + 12 * static_cast<std::size_t>(u32(s + 12));
            } else if (i == chosen) {
                return "a character map of a format this game does not read";
            } else {
                continue;  // stb does not read it
            }
            if (need > room) return "a character map is cut short";
        }
        return "";
    }

    // Big-endian, and 0 past the end of the data. The wide return type keeps sums of offsets from
    // wrapping at 16 bits.
    std::size_t u16(std::size_t at) const {
        return at + 2 > d_.size() ? 0 : (std::size_t{d_[at]} << 8) | d_[at + 1];
    }
    std::uint32_t u32(std::size_t at) const {
        return at + 4 > d_.size()
                   ? 0
                   : (std::uint32_t{d_[at]} << 24) | (std::uint32_t{d_[at + 1]} << 16) |
                         (std::uint32_t{d_[at + 2]} << 8) | d_[at + 3];
    }

    const std::vector<unsigned char>& d_;
    std::map<std::string, Span> tables_;
    std::size_t glyphs_ = 0;
    bool long_loca_ = false;
};

}  // namespace

// Lives on the heap so that moving a Font leaves data, info and check at the same addresses; info
// and check both refer to data.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;
    std::unique_ptr<FontCheck> check;  // over data, which it keeps reading
};

// Defined here, where Impl is a complete type, as unique_ptr needs in order to destroy it.
Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

// Does not fail: a bad byte becomes U+FFFD and decoding goes on one byte later, so 0xC3 followed
// by 'A' gives U+FFFD and then 'A'.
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
        // The mask keeps the lead byte's payload: 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9.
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
    f.impl_->check = std::make_unique<FontCheck>(f.impl_->data);
    FontCheck& check = *f.impl_->check;
    if (std::string why = check.check_tables(); !why.empty()) {
        error = file.string() + ": " + why;
        return std::nullopt;
    }
    auto& info = f.impl_->info;
    const unsigned char* data = f.impl_->data.data();
    if (!stbtt_InitFont(&info, data, 0)) {
        error = file.string() + ": not a TrueType font";
        return std::nullopt;
    }
    // stb walks GPOS without a bound; the kern table, checked, gives the kerning.
    info.gpos = 0;
    if (!check.kern_sound()) info.kern = 0;
    f.impl_->scale = stbtt_ScaleForPixelHeight(&info, kBaseSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    // stb gives the descent as a negative number; it is kept positive here. Ascent and descent
    // together come to kBaseSize.
    f.ascent_ = static_cast<float>(asc) * f.impl_->scale;
    f.descent_ = static_cast<float>(-desc) * f.impl_->scale;
    f.line_gap_ = static_cast<float>(gap) * f.impl_->scale;

    // An empty path turns the cache off. A cache hit overwrites the atlas from its first row and
    // sets its shelf, so whatever was placed there before must be what was there when the cache
    // was written.
    if (cache.empty() || !f.read_cache(cache, cache_key(file), atlas)) {
        f.make_glyphs(atlas);
        if (!cache.empty()) f.write_cache(cache, cache_key(file), atlas);
    }
    // glyph() falls back to '?' without looking whether it is there, so a font lacking it cannot
    // be used.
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
        // Index 0 is the font's missing glyph. Leaving it out lets glyph() choose '?'; a space is
        // kept even so.
        if (glyph_index == 0 && c != ' ') continue;
        // A damaged outline is left out: the character draws as '?'.
        if (!impl_->check->glyph_sound(static_cast<std::size_t>(glyph_index))) continue;
        // So is one whose box is inside out or far beyond a letter's: its field would take
        // gigabytes.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, glyph_index, impl_->scale, impl_->scale, &x0, &y0, &x1, &y1);
        if (x1 < x0 || y1 < y0 || x1 - x0 > 8 * kBaseSize || y1 - y0 > 8 * kBaseSize) continue;
        Glyph g;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, glyph_index, &adv, &lsb);
        // Set before the bitmap is made, so a space, or a glyph that finds no room in the atlas,
        // still moves the text on.
        g.advance = static_cast<float>(adv) * impl_->scale;
        int w = 0, h = 0, xo = 0, yo = 0;
        // The bitmap has kSpread pixels around the glyph on each side, and xo, yo lead from the
        // pen position on the baseline to its top left corner. An empty outline gives null.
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
    // The character set itself is not in the key: after changing it in make_glyphs(), change the
    // fixed text at the front too, or old caches still match.
    return "citybus glyphs 1 " + file.string() + " " + std::to_string(size) + " " +
           std::to_string(time) + " " + std::to_string(kBaseSize) + " " + std::to_string(kSpread) +
           " " + std::to_string(Atlas::kSize);
}

namespace {

// Writes the bytes as they lie in memory, so get() has to read the same type back on a machine of
// the same byte order.
template <class T>
void put(std::ostream& out, T v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool get(std::istream& in, T& v) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

}  // namespace

// Reads in write_cache()'s order: key, count, glyph records, shelf, pixel rows. Everything goes
// into locals first, so a false leaves the atlas and glyphs_ as they were and load() makes the
// glyphs instead.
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
        // One row more than the region: at y = 40 with a height of 30, the saved shelf must reach
        // down to 71 rows.
        used_rows = std::max(used_rows, r.y + r.height + 1);
        glyphs[c] = g;
    }
    Atlas::Shelf shelf;
    if (!get(in, shelf.x) || !get(in, shelf.y) || !get(in, shelf.height)) return false;
    if (shelf.x < 0 || shelf.y < 0 || shelf.height < 0 || shelf.x > Atlas::kSize ||
        shelf.y + shelf.height > Atlas::kSize || used_rows > shelf.y + shelf.height)
        return false;
    // Rows below the shelf are not stored: a shelf at 100, 50 high, means 150 rows or 153600
    // bytes.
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
    // A failed rename leaves the cache as it was, drops the .part file and is not reported; the
    // glyphs are already in memory.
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

// Sums at kBaseSize and scales once, so the width grows in step with size. A newline is not in the
// glyph set and would count as a '?', so split lines first, as wrap() does.
float Font::measure(std::u32string_view text, float size) const {
    float w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        w += glyph(text[i]).advance;
        if (i + 1 < text.size()) w += kerning(text[i], text[i + 1]);
    }
    return w * size / kBaseSize;
}

// Gives at least one line, also for empty text, and an empty last line after a closing newline,
// since start == text.size() still runs once more.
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
            // any tells an empty first word from no word yet, so a leading space is kept.
            std::u32string candidate = current.empty() && !any
                                           ? std::u32string(word)
                                           : current + U' ' + std::u32string(word);
            // Take words 60, 30 and 40 wide, spaces of 5 and a limit of 100: 95 fits, 140 does
            // not, so the third starts a new line. A word wider than the limit stays whole on its
            // own line.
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
