/*
 * Turns pinch and scroll input into changes of the main camera's field of view. update works out
 * the increments and passes each to zoom, which alone applies the limits and writes the camera.
 */
#include "road/camzoom.h"

#include "platform/camera.h"
#include "platform/context.h"

namespace cb {

void camzoom::fields(FieldVisitor& v) {
    v("zoomOutMin", zoomOutMin);
    v("zoomOutMax", zoomOutMax);
}

void camzoom::update() {
    const Input& in = ctx().input();
    if (in.touch_count() == 2) {
        Touch a = in.touch(0), b = in.touch(1);
        // Position minus delta is where the touch was before. A span growing from 300 to 400
        // pixels narrows the view by 1 degree.
        Vec2 a_before = a.position - a.delta_position;
        Vec2 b_before = b.position - b.delta_position;
        float before = (a_before - b_before).length();
        float now = (a.position - b.position).length();
        zoom((now - before) * kDegreesPerPixel);
    }
    // Called even when the axis is 0, which enforces the limits every frame.
    zoom(in.axis("Mouse ScrollWheel"));
}

void camzoom::zoom(float increment) {
    Camera* cam = ctx().render().main_camera();
    if (!cam) return;
    // Not std::clamp: limits a designer set the wrong way round must give a view, not UB.
    float fov = cam->field_of_view - increment;
    if (fov < zoomOutMin)
        fov = zoomOutMin;
    else if (fov > zoomOutMax)
        fov = zoomOutMax;
    cam->field_of_view = fov;
}

}  // namespace cb
