// The engine's render settings: sky, ambient light and the main camera that the renderer
// draws through.
#pragma once

#include "platform/render_settings.h"

namespace cb {

class Runtime;

class EngineRenderSettings final : public RenderSettings {
  public:
    explicit EngineRenderSettings(Runtime& rt) : rt_(rt) {}
    SkyMaterial* sky() const override { return sky_; }
    void set_sky(SkyMaterial* s) override { sky_ = s; }
    float ambient_intensity() const override { return ambient_; }
    void set_ambient_intensity(float i) override { ambient_ = i; }
    Camera* main_camera() const override;

  private:
    Runtime& rt_;
    SkyMaterial* sky_ = nullptr;
    float ambient_ = 1;
};

}  // namespace cb
