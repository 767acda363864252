// Pinch-to-zoom and scroll-wheel zoom of the main camera. Every frame (update) two touches
// zoom by the change of their span, 0.01 degree of field of view per pixel, and the scroll
// wheel by its axis value; the field of view is then held within zoomOutMin..zoomOutMax, so
// a camera set outside the limits is brought to the nearer one on the first frame.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class camzoom : public Behaviour {
  public:
    static constexpr const char* kTypeName = "camzoom";
    static constexpr float kDegreesPerPixel = 0.01f;

    float zoomOutMin = 1;  // degrees
    float zoomOutMax = 8;  // degrees

    void fields(FieldVisitor& v) override;
    void update() override;

    // Takes `increment` degrees off the main camera's field of view, within the limits.
    void zoom(float increment);
};

}  // namespace cb
