// The look of the scene as a whole: sky material, ambient light, the main camera.
#pragma once

namespace cb {

class SkyMaterial;
class Camera;

class RenderSettings {
  public:
    virtual ~RenderSettings() = default;
    virtual SkyMaterial* sky() const = 0;
    virtual void set_sky(SkyMaterial* sky) = 0;
    virtual float ambient_intensity() const = 0;
    virtual void set_ambient_intensity(float intensity) = 0;
    // The first active and enabled camera tagged "MainCamera", or nullptr.
    virtual Camera* main_camera() const = 0;
};

}  // namespace cb
