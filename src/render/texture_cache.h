// GL textures for the texture assets, made on first use and remade when the asset's file,
// colour or checker changes. A texture that a camera renders into (a rear-view mirror) is a
// render target instead: materials and images that show it sample what the camera drew.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/assets.h"
#include "render/gl.h"

namespace cb::render {

struct RenderTarget {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
};

class TextureCache {
  public:
    TextureCache(std::filesystem::path content_dir,
                 std::function<void(const std::string&)> log_error);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture to sample for `t`; white for none.
    GLuint get(const Texture* t);
    GLuint white() const { return white_; }
    // `main` with the brightness of `mask` as its alpha, for a surface that glows where the
    // mask is bright: one sample where there would be two. 0 when the two images differ in
    // size, either is missing or a render target.
    GLuint with_glow_mask(const Texture* main, const Texture* mask);
    // The render target a camera draws into, made (or resized) on demand.
    RenderTarget& target(const Texture* t, int width, int height);
    bool is_target(const Texture* t) const { return targets_.count(t) != 0; }

  private:
    struct Entry {
        GLuint id = 0;
        std::string file;
        Color color;
        int checker = 0;
    };
    GLuint upload(const Texture& t);
    struct Masked {
        GLuint id = 0;
        Entry main, mask;  // what it was made from (their ids unused)
    };

    std::filesystem::path content_dir_;
    std::function<void(const std::string&)> log_error_;
    GLuint white_ = 0;
    std::map<const Texture*, Entry> textures_;
    std::map<const Texture*, RenderTarget> targets_;
    std::map<std::pair<const Texture*, const Texture*>, Masked> masked_;
};

}  // namespace cb::render
