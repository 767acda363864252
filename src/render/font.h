// The UI font: glyphs of a TrueType file (DejaVu Sans) made into distance fields in the
// atlas at kBaseSize pixels, drawn at any size; measuring and word-wrapping of label text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/atlas.h"

namespace cb::render {

struct Glyph {
    AtlasRegion region;  // empty for blanks
    float x_offset = 0;  // of the bitmap's top-left from the pen, base pixels, y down
    float y_offset = 0;
    float advance = 0;
};

struct TextLine {
    std::u32string text;
    float width = 0;  // at the size it was wrapped for
};

// UTF-8 to code points; a malformed byte becomes U+FFFD, so bad text still draws.
std::u32string utf8_decode(std::string_view text);

class Font {
  public:
    static constexpr float kBaseSize = 48;

    // The font with its glyphs in `atlas` (which must be empty), or nullopt with `error`
    // saying why. With a `cache` file the glyphs' distance fields, slow to make, come from
    // it when it was written for this font, and are written to it otherwise; a cache that
    // cannot be read or written only costs the time.
    static std::optional<Font> load(const std::filesystem::path& file, Atlas& atlas,
                                    std::string& error, const std::filesystem::path& cache = {});
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    // The glyph of a code point; '?' for one the font lacks.
    const Glyph& glyph(char32_t c) const;
    float kerning(char32_t a, char32_t b) const;  // base pixels
    float ascent() const { return ascent_; }      // base pixels above the baseline
    float descent() const { return descent_; }    // base pixels below it (positive)
    float line_height() const { return ascent_ + descent_ + line_gap_; }

    float measure(std::u32string_view text, float size) const;
    // Lines of at most `max_width` at `size`, broken at spaces (a word longer than the width
    // stands alone) and at '\n'.
    std::vector<TextLine> wrap(std::u32string_view text, float size, float max_width) const;

  private:
    Font();
    void make_glyphs(Atlas& atlas);
    static std::string cache_key(const std::filesystem::path& file);
    bool read_cache(const std::filesystem::path& cache, const std::string& key, Atlas& atlas);
    void write_cache(const std::filesystem::path& cache, const std::string& key,
                     const Atlas& atlas) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float ascent_ = 0, descent_ = 0, line_gap_ = 0;
};

}  // namespace cb::render
