/*
 * Keeps the camera at an offset in the target's frame and lets pad drags swing it sideways. Each
 * late update drains the pad, turns or recentres the look angle, then derives position and
 * rotation from the target.
 */
#include <algorithm>

#include "platform/context.h"
#include "platform/vehicle.h"

namespace cb {

namespace {
constexpr float kMaxLook = 100;
}

void InsideCamera::fields(FieldVisitor& v) {
    v("target", target_);
    v("orbit_pad", pad_);
    v("offset", offset_);
    v("pitch", pitch_);
    v("drag_speed", drag_speed_);
    v("return_rate", return_rate_);
}

void InsideCamera::late_update() {
    const float dt = static_cast<float>(ctx().time().delta());
    // Taken even when the pad is not held, so what a finished drag left behind is dropped.
    Vec2 d = pad_->take_delta();
    if (pad_->held())
        look_ = std::clamp(look_ + d.x * drag_speed_, -kMaxLook, kMaxLook);
    else
        look_ -= look_ * std::min(1.0f, return_rate_ * dt);
    const Transform& t = target_->transform();
    transform().set_position(t.transform_point(offset_));
    transform().set_rotation(t.rotation() * Quat::angle_axis(look_, Vec3::up()) *
                             Quat::angle_axis(pitch_, Vec3::right()));
}

}  // namespace cb
