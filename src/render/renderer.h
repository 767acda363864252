// One frame of the running game on the screen: cameras that render into textures first
// (the rear-view mirror, a minimap), then the screen's camera (the highest depth, since
// each camera clears to its sky), then the scenes' UI and whatever the front-end lays over
// it (ads, the consent dialog). Needs a current OpenGL 3.3 core (or ES 3.0) context.
//
// The graphics quality (platform/graphics_quality.h) sets the scale of the screen camera's
// picture (drawn smaller and scaled up, the UI then drawn at full size over it), the draw
// distance and the shadows. Until one was chosen on the save's first start, frames are drawn
// at medium and the first frames of a 3D scene timed (each finished with glFinish) to choose.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/atlas.h"
#include "render/canvas_drawer.h"
#include "render/font.h"
#include "render/icons.h"
#include "render/scene_renderer.h"
#include "render/texture_cache.h"
#include "render/ui_batch.h"
#include "render/ui_renderer.h"
#include "render/upscale.h"

namespace cb {
class Runtime;
}

namespace cb::render {

inline constexpr const char* kGlyphCache = "glyphs.cache";

// The size of the texture a camera with a target texture draws into.
inline constexpr int kTargetWidth = 512;
inline constexpr int kTargetHeight = 256;

class Renderer {
  public:
    // Throws std::runtime_error when the font cannot be read or the shaders do not build.
    // With a `cache_dir` (the player's data directory) the font's glyphs are made once and
    // kept there (kGlyphCache), which takes most of the start-up away.
    Renderer(const std::filesystem::path& content_dir,
             const std::function<void(const std::string&)>& log_error,
             const std::filesystem::path& cache_dir = {});
    ~Renderer();

    // Draws into framebuffer `target` (0 for the window) of the given size in pixels.
    // `overlay` adds the front-end's own UI over the scenes'.
    void render(Runtime& rt, int width, int height, unsigned target = 0,
                const std::function<void(UiBatch&)>& overlay = {});
    // Keeps track of the frame without drawing it (particle bursts age), for runs that draw
    // only their last frame.
    void observe(Runtime& rt);
    // Call after a scene load (see SceneRenderer::forget_scene_objects).
    void forget_scene_objects() { scene_->forget_scene_objects(); }

    const Font& font() const { return *font_; }
    const std::map<std::string, AtlasRegion, std::less<>>& icons() const { return icons_; }
    const SceneStats& stats() const { return scene_->stats(); }
    // The quality the last frame was drawn at (graphics_quality::kMedium, kLow or kHigh).
    int quality() const { return quality_; }
    // Whether the UI is drawn from its cache (the default) or straight over the scene.
    void set_ui_cache(bool on) { ui_cache_ = on; }
    // Pixels of the UI drawn again in the last frame (all of them without the cache).
    int ui_redrawn_pixels() const { return ui_redrawn_; }

  private:
    void time_for_quality(Runtime& rt, double seconds);

    Atlas atlas_;
    std::unique_ptr<Font> font_;
    std::map<std::string, AtlasRegion, std::less<>> icons_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<CanvasDrawer> canvas_;
    UiBatch batch_;
    std::unique_ptr<Upscale> upscale_;
    int quality_ = 2;
    bool ui_cache_ = true;
    int ui_redrawn_ = 0;
    std::vector<double> timed_;  // frame times while the quality is being chosen
};

}  // namespace cb::render
