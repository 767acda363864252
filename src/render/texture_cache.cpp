/*
 * Keeps the GL textures made from Texture descriptions, keyed by address, in three maps: plain
 * images, render targets, and images combined with a glow mask. Plain and masked entries also
 * remember the file, colour and checker they were built from, and are rebuilt on the next request
 * after one of these changes. A render target takes precedence over a plain image for the same
 * key. The cache owns the handles it returns, and a rebuild deletes the old one, so callers should
 * ask again rather than store them.
 */
#include "render/texture_cache.h"

#include <algorithm>
#include <utility>

#include "render/offscreen_target.h"
#include "render/texture_image.h"

namespace cb::render {

namespace {

// Leaves the new texture bound on the active unit, so a caller must bind its own textures after a
// cache request that may upload.
GLuint make_texture(const Bitmap& img, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        // Nearest mip level: trilinear filtering costs the software renderer twice the samples.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return id;
}

void free_target(RenderTarget& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path content_dir,
                           std::function<void(const std::string&)> log_error)
    : content_dir_(std::move(content_dir)), log_error_(std::move(log_error)) {
    // One white pixel, returned for a null texture: multiplying by it leaves a colour unchanged.
    white_ = make_texture({1, 1, {255, 255, 255, 255}}, false);
}

// Needs the GL context still current. Masked ids may be 0, which glDeleteTextures ignores.
TextureCache::~TextureCache() {
    glDeleteTextures(1, &white_);
    for (auto& [_, e] : textures_) glDeleteTextures(1, &e.id);
    for (auto& [_, t] : targets_) free_target(t);
    for (auto& [_, m] : masked_) glDeleteTextures(1, &m.id);
}

GLuint TextureCache::upload(const Texture& t) {
    std::string error;
    Bitmap img = make_texture_image(t, content_dir_, error);
    if (!error.empty() && log_error_) log_error_(error);
    // The image is uploaded even after an error, and get() stores the result, so the message is
    // not repeated on each request. A single pixel needs no mipmaps.
    return make_texture(img, img.width > 1 || img.height > 1);
}

GLuint TextureCache::get(const Texture* t) {
    if (!t) return white_;
    // Checked first, so drawing with a texture that a camera renders into shows the rendered
    // picture, not its file.
    if (auto it = targets_.find(t); it != targets_.end()) return it->second.color;
    auto it = textures_.find(t);
    if (it != textures_.end()) {
        Entry& e = it->second;
        if (e.file == t->file && e.color == t->color && e.checker == t->checker) return e.id;
        glDeleteTextures(1, &e.id);
        textures_.erase(it);
    }
    Entry e{upload(*t), t->file, t->color, t->checker};
    textures_[t] = e;
    return e.id;
}

RenderTarget& TextureCache::target(const Texture* t, int width, int height) {
    RenderTarget& rt = targets_[t];
    // An unchanged size returns at once and leaves the framebuffer binding alone, while a rebuild
    // ends with framebuffer 0 bound. The caller has to bind the target itself either way.
    if (rt.framebuffer && rt.width == width && rt.height == height) return rt;
    free_target(rt);
    rt.width = width;
    rt.height = height;
    rt.color = make_color_texture(width, height, GL_LINEAR);
    glGenRenderbuffers(1, &rt.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, rt.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &rt.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, rt.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && log_error_)
        log_error_("render target for texture " + t->name() + " is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return rt;
}

// Returns the main image with the mask's brightness in its alpha channel, or 0 when the pair
// cannot be combined. Render targets are refused because the pixels here come from the texture
// descriptions, not from the GPU.
GLuint TextureCache::with_glow_mask(const Texture* main, const Texture* mask) {
    if (!main || !mask || is_target(main) || is_target(mask)) return 0;
    auto same = [](const Entry& e, const Texture& t) {
        return e.file == t.file && e.color == t.color && e.checker == t.checker;
    };
    auto key = std::make_pair(main, mask);
    if (auto it = masked_.find(key); it != masked_.end()) {
        if (same(it->second.main, *main) && same(it->second.mask, *mask)) return it->second.id;
        glDeleteTextures(1, &it->second.id);
        masked_.erase(it);
    }
    // Starts with id 0 and both descriptions, so a failed pair is tried again only once one of
    // them changes.
    Masked m{0,
             {0, main->file, main->color, main->checker},
             {0, mask->file, mask->color, mask->checker}};
    std::string error;
    Bitmap img = make_texture_image(*main, content_dir_, error);
    Bitmap glow = make_texture_image(*mask, content_dir_, error);
    // Pixels are paired by index, so both images must have the same size.
    if (error.empty() && img.width == glow.width && img.height == glow.height && img.width > 1) {
        // The strongest mask channel replaces the main image's own alpha: a mask pixel of 10, 200,
        // 30 gives alpha 200.
        for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
            img.rgba[i + 3] = std::max({glow.rgba[i], glow.rgba[i + 1], glow.rgba[i + 2]});
        m.id = make_texture(img, true);
    }
    // Remembered when it cannot be made too, so the images are not read every frame.
    masked_[key] = m;
    return m.id;
}

}  // namespace cb::render
