#include <algorithm>

#include "platform/vehicle.h"

namespace cb {

void ShowroomCamera::fields(FieldVisitor& v) {
    v("target", target_);
    v("distance", distance_);
    v("min_y", min_y_);
    v("max_y", max_y_);
    v("drag_speed", drag_speed_);
    v("orbit_x", orbit_x_);
    v("orbit_y", orbit_y_);
}

void ShowroomCamera::set_orbit(float horizontal_degrees, float vertical_degrees) {
    orbit_x_ = horizontal_degrees;
    orbit_y_ = std::clamp(vertical_degrees, min_y_, max_y_);
}

void ShowroomCamera::late_update() {
    Input& in = ctx().input();
    // One finger (or the mouse) dragging turns the view; the press on a button does not move
    // far enough to matter.
    if (in.touch_count() == 1) {
        Vec2 d = in.touch(0).delta_position;
        orbit_x_ += d.x * drag_speed_;
        orbit_y_ = std::clamp(orbit_y_ - d.y * drag_speed_, min_y_, max_y_);
    }
    Vec3 centre = target_->transform().position() + Vec3{0, 1.5f, 0};
    Quat q = Quat::euler(orbit_y_, orbit_x_, 0);
    transform().set_position(centre - q * Vec3::forward() * distance_);
    transform().look_at(centre);
}

}  // namespace cb
