#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/vehicle.h"

namespace cb {

void ShowroomCamera::fields(FieldVisitor& v) {
    v("target", target_);
    v("distance", distance_);
    v("fit_radius", fit_radius_);
    v("fit_fraction", fit_fraction_);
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

float ShowroomCamera::fitted_distance() const {
    const Camera* camera = game_object().get_component<Camera>();
    const Vec2 screen = ctx().input().screen_size();
    if (fit_radius_ <= 0 || !camera || screen.x <= 0 || screen.y <= 0) return distance_;
    constexpr float kRadians = 3.14159265f / 180;
    const float half_width = std::tan(camera->field_of_view * 0.5f * kRadians) * screen.x /
                             screen.y * std::clamp(fit_fraction_, 0.05f, 1.0f);
    // A circle of radius r at distance d spans asin(r / d) either side of the view's centre.
    return std::max(distance_, fit_radius_ / std::sin(std::atan(half_width)));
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
    transform().set_position(centre - q * Vec3::forward() * fitted_distance());
    transform().look_at(centre);
}

}  // namespace cb
