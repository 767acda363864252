#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/runtime.h"
#include "platform/graphics_quality.h"

namespace cb::render {

namespace {

struct Quality {
    float scale;          // of the screen camera's picture
    float draw_distance;  // metres, at most
    int shadow_map;       // texels across the sun's shadow map; 0: blob shadows
    int max_lights;       // lamps and headlights at once
};
// By the stored value: medium, low, high.
constexpr Quality kQualities[3] = {
    {0.75f, 400, 1024, 4},
    {0.5f, 250, 0, 2},
    {1.0f, 700, 2048, 8},
};

// Frames of a 3D scene skipped (the first ones upload its meshes and textures), then timed,
// before the quality is chosen.
constexpr std::size_t kSkippedFrames = 15, kTimedFrames = 30;
// Metres a rear-view mirror shows at most.
constexpr float kMirrorDistance = 150;

// What drawing may take of a 60 Hz frame: the rest is the game's.
constexpr double kDrawBudget = 0.009;

}  // namespace

Renderer::Renderer(const std::filesystem::path& content_dir,
                   const std::function<void(const std::string&)>& log_error,
                   const std::filesystem::path& cache_dir) {
    std::string error;
    auto font = Font::load(CITYBUS_FONT_FILE, atlas_, error,
                           cache_dir.empty() ? cache_dir : cache_dir / kGlyphCache);
    if (!font) throw std::runtime_error(error);
    font_ = std::make_unique<Font>(std::move(*font));
    icons_ = make_icons(atlas_);
    atlas_.make_solid();
    textures_ = std::make_unique<TextureCache>(content_dir, log_error);
    scene_ = std::make_unique<SceneRenderer>(*textures_, content_dir, log_error);
    ui_ = std::make_unique<UiRenderer>(atlas_);
    upscale_ = std::make_unique<Upscale>();
    canvas_ = std::make_unique<CanvasDrawer>(*font_, icons_, *textures_);
}

Renderer::~Renderer() = default;

void Renderer::observe(Runtime& rt) {
    scene_->collect(rt.live_scenes(), rt.time().time());
}

void Renderer::render(Runtime& rt, int width, int height, unsigned target,
                      const std::function<void(UiBatch&)>& overlay) {
    const auto started = std::chrono::steady_clock::now();
    auto scenes = rt.live_scenes();
    scene_->collect(scenes, rt.time().time());
    const RenderSettings& settings = rt.render();
    const bool choosing = rt.store().get(graphics_quality::kMeasuredKey) == 0;
    const int stored = rt.store().get(graphics_quality::kKey);
    quality_ = choosing || stored < graphics_quality::kMedium || stored > graphics_quality::kHigh
                   ? graphics_quality::kMedium
                   : stored;
    const Quality& q = kQualities[quality_];
    DrawOptions options{q.draw_distance, q.shadow_map, true, q.max_lights};

    const Camera* screen_camera = nullptr;
    for (const Camera* cam : scene_->cameras()) {
        if (cam->target_texture) {
            // At the quality's scale too: the mirror is shown far smaller than it is drawn.
            RenderTarget& t = textures_->target(
                cam->target_texture, static_cast<int>(std::lround(kTargetWidth * q.scale)),
                static_cast<int>(std::lround(kTargetHeight * q.scale)));
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            // A small picture of what is behind: nearer and with fewer lamps than the screen's.
            DrawOptions mirror = options;
            mirror.shadows = false;
            mirror.draw_distance = std::min(options.draw_distance, kMirrorDistance);
            mirror.max_lights = std::min(options.max_lights, 2);
            scene_->draw(*cam, settings, t.width, t.height, mirror);
        } else {
            screen_camera = cam;  // the list is by depth: the last one is on top
        }
    }
    // The UI first, into its cache, so that the pass that scales the scene up can lay it
    // over the scene at once.
    batch_.clear();
    canvas_->draw(scenes, {static_cast<float>(width), static_cast<float>(height)}, batch_);
    if (overlay) overlay(batch_);
    if (ui_cache_) {
        ui_->update_cache(batch_, width, height);
        ui_redrawn_ = ui_->redrawn_pixels();
    } else {
        ui_redrawn_ = width * height;
    }

    if (screen_camera && q.scale < 1) {
        int sw = std::max(1, static_cast<int>(std::lround(width * q.scale)));
        int sh = std::max(1, static_cast<int>(std::lround(height * q.scale)));
        upscale_->bind(sw, sh);
        scene_->draw(*screen_camera, settings, sw, sh, options);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        // Half size scales up by a whole two: blocks of four pixels are even there, and the
        // pass lays the UI over at once. Filtered, llvmpipe scales a plain picture on a fast
        // path that the UI's lookup would leave, so the UI goes over on its own, where it is.
        const bool smooth = q.scale != 0.5f;
        const bool ui_in_pass = ui_cache_ && !smooth;
        upscale_->draw(width, height, smooth, ui_in_pass ? ui_->cache_texture() : 0);
        if (ui_cache_ && !ui_in_pass) ui_->composite(width, height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        if (screen_camera) {
            scene_->draw(*screen_camera, settings, width, height, options);
        } else {
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (ui_cache_) ui_->composite(width, height);
    }
    if (!ui_cache_) ui_->draw(batch_, width, height);

    if (choosing && screen_camera && scene_->stats().meshes > 0) {
        glFinish();
        time_for_quality(
            rt, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

void Renderer::time_for_quality(Runtime& rt, double seconds) {
    timed_.push_back(seconds);
    if (timed_.size() < kSkippedFrames + kTimedFrames) return;
    std::vector<double> t(timed_.begin() + kSkippedFrames, timed_.end());
    std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
    const double medium = t[t.size() / 2];
    // Drawing grows with the pixels drawn: high draws about 1.8 times medium's.
    const double to_high = 1.0 / (kQualities[graphics_quality::kMedium].scale *
                                  kQualities[graphics_quality::kMedium].scale);
    int chosen = medium * to_high < kDrawBudget ? graphics_quality::kHigh
                 : medium < kDrawBudget         ? graphics_quality::kMedium
                                                : graphics_quality::kLow;
    rt.store().set(graphics_quality::kKey, chosen);
    rt.store().set(graphics_quality::kMeasuredKey, 1);
    timed_.clear();
}

}  // namespace cb::render
