/*
 * Draws UI triangles with one shader program per mode, either straight into the bound framebuffer
 * (draw) or by way of a cached picture (update_cache, then composite). For the cache, UiTiles
 * hashes the triangles that touch each tile, compares the hashes with those of the previous update
 * and joins the changed tiles into boxes, and update_cache clears and redraws inside those boxes
 * only. composite uses the covered boxes of that same update, so it has to follow update_cache
 * with the same size.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "render/offscreen_target.h"

namespace cb::render {

namespace {

// Pixels to clip space: on a screen 800 wide, x = 200 becomes -0.5. The flat outputs hold the same
// value at all the corners of a quad, so they need no interpolation.
const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec2 a_half;
layout(location = 5) in vec3 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
flat out vec2 v_half;
flat out vec3 v_params;
void main() {
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_half = a_half;
    v_params = a_params;
}
)";

// One fragment shader per mode. params: corner radius (field: edge smoothing), mode, bias.
const char* kFragmentHead = R"(
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
flat in vec2 v_half;
flat in vec3 v_params;
out vec4 o_color;
// Coverage of a rounded rect at this fragment, smoothed over a pixel.
float rounded(float r) {
    vec2 q = abs(v_local) - v_half + r;
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    return clamp(0.5 - dist, 0.0, 1.0);
}
)";

// A radius of 0 skips the coverage, which matches UiBatch::quad: it adds the margin for a smoothed
// edge to a textured quad only when the radius is above 0.
const char* kTexturedBody = R"(
void main() {
    vec4 c = v_color * texture(u_tex, v_uv);
    if (v_params.x > 0.0) c.a *= rounded(v_params.x);
    o_color = c;
}
)";

// The edge lies where the atlas value plus bias reaches 0.5, so a bias of 0.1 moves it out to
// where the atlas holds 0.4. w has to be above 0, as smoothstep is undefined for equal edges.
const char* kFieldBody = R"(
void main() {
    float d = texture(u_tex, v_uv).r + v_params.z;
    float w = v_params.x;
    o_color = vec4(v_color.rgb, v_color.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

// On a straight side the coverage is 0.5 at the rect's border and reaches 0 half a pixel outside
// it, within the margin that the quad adds.
const char* kSolidBody = R"(
void main() { o_color = vec4(v_color.rgb, v_color.a * rounded(v_params.x)); }
)";

// The cached picture over the screen, box by box; the picture holds premultiplied colour.
const char* kCompositeVertex = R"(
layout(location = 0) in vec2 a_pos;
uniform vec2 u_screen;
void main() { gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0); }
)";

// Fetches the texel with the fragment's own pixel position, unfiltered, so the picture must have
// the size of the framebuffer it is laid over.
const char* kCompositeFragment = R"(
uniform sampler2D u_ui;
out vec4 o_color;
void main() { o_color = texelFetch(u_ui, ivec2(gl_FragCoord.xy), 0); }
)";

// Starting hash of each tile. A tile without triangles keeps it, and so compares equal from one
// frame to the next.
constexpr std::uint64_t kEmptyTile = 0xcbf29ce484222325ull;

// A triangle as it will be drawn: its three vertices, its mode and texture.
std::uint64_t triangle_hash(const UiVertex* v, const UiBatch::Draw& d) {
    // The vertices are hashed as raw 32-bit words, 12 a vertex and 36 a triangle, so a change in
    // any field's bits counts as a change of the triangle.
    static_assert(sizeof(UiVertex) % 4 == 0);
    constexpr std::size_t words = 3 * sizeof(UiVertex) / 4;
    std::uint32_t w[words];
    std::memcpy(w, v, sizeof w);
    // Texture and mode go into the seed, so the same vertices drawn with another texture hash
    // differently. The shift keeps the texture's bits clear of the mode's.
    std::uint64_t h = 0x84222325cbf29ce4ull ^ (static_cast<std::uint64_t>(d.texture) << 8) ^
                      static_cast<std::uint64_t>(d.mode);
    for (std::uint32_t x : w) h = (h ^ x) * 0x100000001b3ull;
    return h;
}

const void* offset(std::size_t bytes) {
    // GL takes offsets into the bound buffer as pointers.
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

// Recomputes hashes and spans for the whole batch, then dirty_ and covered_. The result counts as
// drawn from here on: dirty boxes that are not redrawn before the next update are not reported
// again unless their tiles change or are live.
void UiTiles::update(const UiBatch& batch, int width, int height) {
    if (width != width_ || height != height_) {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        // Rounded up, so the last row or column may be a partial tile: a height of 1080 gives 34
        // rows, the top one 24 pixels high.
        cols_ = (width_ + kTile - 1) / kTile;
        rows_ = (height_ + kTile - 1) / kTile;
        // Two sizes can give the same number of tiles in another layout, which the size comparison
        // below would not notice.
        last_.clear();
    }
    const auto tiles = static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_);
    hash_.assign(tiles, kEmptyTile);
    live_.assign(tiles, 0);
    used_.assign(tiles, 0);
    const auto& v = batch.vertices();
    // Triangles skipped below keep this empty range: its last column, -1, lies left of every box,
    // so reaching passes over them.
    spans_.assign(v.size() / 3, {0, 0, -1, -1});
    for (const auto& d : batch.draws()) {
        for (std::size_t i = d.first; i + 3 <= d.first + d.count; i += 3) {
            float x0 = std::min({v[i].x, v[i + 1].x, v[i + 2].x});
            float x1 = std::max({v[i].x, v[i + 1].x, v[i + 2].x});
            float y0 = std::min({v[i].y, v[i + 1].y, v[i + 2].y});
            float y1 = std::max({v[i].y, v[i + 1].y, v[i + 2].y});
            // Off the screen, or not a place at all: no pixel drawn.
            if (!(x1 >= 0 && y1 >= 0 && x0 <= static_cast<float>(width_) &&
                  y0 <= static_cast<float>(height_)))
                continue;
            // A pixel's margin, so that rounding at a tile's edge cannot leave one out.
            auto tile = [](float p, int n) {
                // Clamped because a triangle partly off the screen has corners in tiles that do
                // not exist.
                return std::clamp(static_cast<int>(std::floor(p / kTile)), 0, n - 1);
            };
            // For example, a triangle that starts at x = 64.5 is entered from tile 1, not 2, since
            // 63.5 / 32 floors to 1.
            std::array<int, 4> span{tile(x0 - 1, cols_), tile(y0 - 1, rows_), tile(x1 + 1, cols_),
                                    tile(y1 + 1, rows_)};
            spans_[i / 3] = span;
            const std::uint64_t h = triangle_hash(&v[i], d);
            for (int ty = span[1]; ty <= span[3]; ++ty)
                for (int tx = span[0]; tx <= span[2]; ++tx) {
                    auto t = index(tx, ty);
                    // Depends on the order, so two overlapping triangles that swap places change
                    // the tile. A plain xor would miss that, and would cancel out a triangle drawn
                    // twice.
                    hash_[t] = (hash_[t] ^ h) * 0x9e3779b97f4a7c15ull + 1;
                    used_[t] = 1;
                    if (d.texture) live_[t] = 1;
                }
        }
    }
    std::vector<std::uint8_t> changed(tiles);
    for (std::size_t t = 0; t < tiles; ++t)
        changed[t] = last_.size() != tiles || hash_[t] != last_[t] || live_[t];
    join(changed, dirty_);
    join(used_, covered_);
    // This frame's hashes become the ones to compare with; the old buffer is kept for its memory
    // and refilled by the next assign.
    last_.swap(hash_);
}

// Columns 2 to 4 marked in rows 0 and 1, and columns 2 and 3 in row 2, give two boxes: 96 x 64
// pixels at (64, 0) and 64 x 32 at (64, 64). Each marked tile ends up in exactly one box;
// composite relies on this, as an overlap would be blended twice.
void UiTiles::join(const std::vector<std::uint8_t>& marked, std::vector<Box>& out) const {
    out.clear();
    // Runs of marked tiles along each row; a run under one of the same columns in the row
    // below grows that box upwards.
    struct Open {
        // Columns from c0 up to but not including c1. The box is an index because `out` may
        // reallocate as it grows.
        int c0, c1;
        std::size_t box;
    };
    std::vector<Open> below, here;
    for (int r = 0; r < rows_; ++r) {
        here.clear();
        for (int c = 0; c < cols_;) {
            if (!marked[index(c, r)]) {
                ++c;
                continue;
            }
            int c1 = c;
            while (c1 < cols_ && marked[index(c1, r)]) ++c1;
            // Cut off at the screen's edge, so a box never reaches beyond the picture.
            const int top = std::min((r + 1) * kTile, height_);
            auto it = std::find_if(below.begin(), below.end(),
                                   [&](const Open& o) { return o.c0 == c && o.c1 == c1; });
            if (it != below.end()) {
                out[it->box].height = top - out[it->box].y;
                here.push_back(*it);
            } else {
                const int x = c * kTile;
                out.push_back({x, r * kTile, std::min(c1 * kTile, width_) - x, top - r * kTile});
                here.push_back({c, c1, out.size() - 1});
            }
            c = c1;
        }
        // Only runs of the row just finished can grow, so a gap of one row starts a new box.
        below.swap(here);
    }
}

// Uses spans_, so `batch` must be the one last given to update, unchanged. The range runs from the
// first triangle that reaches the box to the last and includes those between that miss it; the
// caller's scissor cuts them off. In a draw that starts at vertex 60, hits by its triangles 0 and
// 5 give [60, 78).
std::pair<std::size_t, std::size_t> UiTiles::reaching(const UiBatch& batch, std::size_t d,
                                                      const Box& box) const {
    const UiBatch::Draw& draw = batch.draws()[d];
    const int bx0 = box.x / kTile, by0 = box.y / kTile;
    // The last pixel inside the box decides: one from 0 with a width of 64 ends in tile 1, where
    // 64 / 32 would give 2.
    const int bx1 = (box.x + box.width - 1) / kTile, by1 = (box.y + box.height - 1) / kTile;
    // Starts inside out, so that without a hit first is not below last and the range comes out
    // empty.
    std::size_t first = draw.first + draw.count, last = draw.first;
    for (std::size_t i = draw.first; i + 3 <= draw.first + draw.count; i += 3) {
        const auto& s = spans_[i / 3];
        if (s[0] > bx1 || s[2] < bx0 || s[1] > by1 || s[3] < by0) continue;
        first = std::min(first, i);
        last = i + 3;
    }
    return first < last ? std::pair{first, last} : std::pair{last, last};
}

// The shaders come first because a constructor that throws runs no destructor: at that point there
// are no GL names held as plain numbers that would leak.
UiRenderer::UiRenderer(const Atlas& atlas) {
    // In the order of UiMode, as programs_ is indexed by a draw's mode.
    const char* bodies[3] = {kTexturedBody, kFieldBody, kSolidBody};
    for (int m = 0; m < 3; ++m) {
        std::string error;
        auto s = Shader::compile(kVertex, std::string(kFragmentHead) + bodies[m], error);
        if (!s) throw std::runtime_error("UI shader: " + error);
        programs_[m].shader = std::move(*s);
        programs_[m].u_screen = programs_[m].shader.uniform("u_screen");
        programs_[m].u_tex = programs_[m].shader.uniform("u_tex");
    }

    std::string error;
    auto c = Shader::compile(kCompositeVertex, kCompositeFragment, error);
    if (!c) throw std::runtime_error("UI shader: " + error);
    composite_ = std::move(*c);

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The atlas has one byte a pixel and rows without padding, while GL by default expects rows to
    // start at multiples of four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Atlas::kSize, Atlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    // GL's default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised: the shader sees bytes 0 to 255 as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offset(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, lx)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, hw)));
    glEnableVertexAttribArray(5);
    // Reads radius, mode and bias as one vec3, so these fields must stay adjacent and in this
    // order in UiVertex.
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, radius)));

    glGenVertexArrays(1, &box_vao_);
    glGenBuffers(1, &box_vbo_);
    glBindVertexArray(box_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, box_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), offset(0));
    glBindVertexArray(0);
}

UiRenderer::~UiRenderer() {
    release_cache();
    glDeleteTextures(1, &atlas_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &box_vbo_);
    glDeleteVertexArrays(1, &box_vao_);
}

// Zeroing the names makes a second call harmless and tells update_cache to build the picture anew.
void UiRenderer::release_cache() {
    if (cache_framebuffer_) glDeleteFramebuffers(1, &cache_framebuffer_);
    if (cache_color_) glDeleteTextures(1, &cache_color_);
    cache_framebuffer_ = cache_color_ = 0;
}

void UiRenderer::begin(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that it adds up as coverage: 0.5 over 0.5 gives 0.75, where
    // the colour factors would give 0.5. The cached picture needs this for composite.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms belong to a program, so each one is set while its program is in use.
    for (auto& p : programs_) {
        p.shader.use();
        glUniform2f(p.u_screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(p.u_tex, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

void UiRenderer::upload(const UiBatch& batch) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch.vertices().size() * sizeof(UiVertex)),
                 batch.vertices().data(), GL_STREAM_DRAW);
}

// Draws go out in batch order, so later shapes lie over earlier ones. Blending is switched off at
// the end, but depth test and culling stay off and the viewport stays set.
void UiRenderer::draw(const UiBatch& batch, int width, int height) {
    if (batch.vertices().empty()) return;
    begin(width, height);
    upload(batch);
    for (const auto& d : batch.draws()) {
        programs_[d.mode].shader.use();
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : atlas_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first), static_cast<GLsizei>(d.count));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void UiRenderer::update_cache(const UiBatch& batch, int width, int height) {
    if (width != cache_width_ || height != cache_height_ || !cache_framebuffer_) {
        release_cache();
        cache_width_ = width;
        cache_height_ = height;
        cache_color_ = make_color_texture(width, height, GL_NEAREST);
        glGenFramebuffers(1, &cache_framebuffer_);
        // A new texture holds nothing of the old picture, so all tiles must be drawn even if the
        // batch is the same.
        tiles_.invalidate();
    }
    tiles_.update(batch, width, height);
    redrawn_pixels_ = 0;
    // The boxes do not overlap, so no pixel is counted twice.
    for (const auto& b : tiles_.dirty()) redrawn_pixels_ += b.width * b.height;
    if (tiles_.dirty().empty()) return;

    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, cache_framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cache_color_, 0);
    // glClear ignores the viewport but obeys the scissor, which keeps the rest of the picture.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    for (const auto& b : tiles_.dirty()) {
        glScissor(b.x, b.y, b.width, b.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // With an empty batch the clearing above is the whole work: it wipes what the UI showed
    // before.
    if (!batch.vertices().empty()) {
        // Blended as over the screen: from a clear picture this leaves premultiplied colour
        // and the coverage in alpha, to be laid over the scene with (1, 1 - alpha).
        begin(width, height);
        upload(batch);
        // Each box replays the draws in batch order, so overlapping shapes stack as they do in
        // draw().
        for (const auto& b : tiles_.dirty()) {
            glScissor(b.x, b.y, b.width, b.height);
            for (std::size_t i = 0; i < batch.draws().size(); ++i) {
                auto [first, last] = tiles_.reaching(batch, i, b);
                if (first == last) continue;
                const auto& d = batch.draws()[i];
                programs_[d.mode].shader.use();
                glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : atlas_);
                glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first),
                             static_cast<GLsizei>(last - first));
            }
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void UiRenderer::composite(int width, int height) {
    if (!cache_color_ || tiles_.covered().empty()) return;
    std::vector<float> corners;
    // Two triangles a box: six corners of two floats.
    corners.reserve(tiles_.covered().size() * 12);
    for (const auto& b : tiles_.covered()) {
        const auto x0 = static_cast<float>(b.x), y0 = static_cast<float>(b.y);
        const auto x1 = static_cast<float>(b.x + b.width), y1 = static_cast<float>(b.y + b.height);
        corners.insert(corners.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The picture's colour is already multiplied by its alpha. White at half alpha is stored as
    // 0.5 and adds 0.5 over black; GL_SRC_ALPHA would halve it again to 0.25.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    composite_.use();
    glUniform2f(composite_.uniform("u_screen"), static_cast<float>(width),
                static_cast<float>(height));
    glUniform1i(composite_.uniform("u_ui"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_color_);
    glBindVertexArray(box_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, box_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)),
                 corners.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners.size() / 2));
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace cb::render
