// The engine's render settings: the sky and ambient light of the active scene (each scene
// keeps its own, see SceneLook) and the main camera that the renderer draws through.
#pragma once

#include "engine/scene.h"
#include "platform/render_settings.h"

namespace cb {

class Runtime;

class EngineRenderSettings final : public RenderSettings {
  public:
    explicit EngineRenderSettings(Runtime& rt) : rt_(rt) {}
    SkyMaterial* sky() const override { return look().sky; }
    void set_sky(SkyMaterial* s) override { look().sky = s; }
    float ambient_intensity() const override { return look().ambient; }
    void set_ambient_intensity(float i) override { look().ambient = i; }
    Camera* main_camera() const override;

  private:
    SceneLook& look() const;
    Runtime& rt_;
    mutable SceneLook before_start_;  // read and set before the first scene exists
};

}  // namespace cb
