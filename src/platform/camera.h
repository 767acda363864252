// Cameras. The renderer draws through every active and enabled camera in order of depth;
// the main camera is the first active one tagged "MainCamera". A camera with a target
// texture renders into it (a rear-view mirror) instead of the screen.
#pragma once

#include "platform/object.h"

namespace cb {

class Texture;

class Camera final : public Component {
  public:
    static constexpr const char* kTypeName = "Camera";
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
    float depth = 0;
    Texture* target_texture = nullptr;
    void fields(FieldVisitor& v) override;
};

}  // namespace cb
