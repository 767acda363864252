#include "render/renderer.h"

#include <stdexcept>

#include "engine/runtime.h"

namespace cb::render {

Renderer::Renderer(std::filesystem::path content_dir,
                   std::function<void(const std::string&)> log_error) {
    std::string error;
    auto font = Font::load(CITYBUS_FONT_FILE, atlas_, error);
    if (!font) throw std::runtime_error(error);
    font_ = std::make_unique<Font>(std::move(*font));
    icons_ = make_icons(atlas_);
    atlas_.make_solid();
    textures_ = std::make_unique<TextureCache>(content_dir, log_error);
    scene_ = std::make_unique<SceneRenderer>(*textures_, content_dir, log_error);
    ui_ = std::make_unique<UiRenderer>(atlas_);
    canvas_ = std::make_unique<CanvasDrawer>(*font_, icons_, *textures_);
}

Renderer::~Renderer() = default;

void Renderer::observe(Runtime& rt) {
    scene_->collect(rt.live_scenes(), rt.time().time());
}

void Renderer::render(Runtime& rt, int width, int height, unsigned target,
                      const std::function<void(UiBatch&)>& overlay) {
    auto scenes = rt.live_scenes();
    scene_->collect(scenes, rt.time().time());
    const RenderSettings& settings = rt.render();

    const Camera* screen_camera = nullptr;
    for (const Camera* cam : scene_->cameras()) {
        if (cam->target_texture) {
            RenderTarget& t = textures_->target(cam->target_texture, kTargetWidth, kTargetHeight);
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            scene_->draw(*cam, settings, t.width, t.height);
        } else {
            screen_camera = cam;  // the list is by depth: the last one is on top
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (screen_camera) {
        scene_->draw(*screen_camera, settings, width, height);
    } else {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    batch_.clear();
    canvas_->draw(scenes, {static_cast<float>(width), static_cast<float>(height)}, batch_);
    if (overlay) overlay(batch_);
    ui_->draw(batch_, width, height);
}

}  // namespace cb::render
