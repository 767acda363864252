/*
 * Trails the target with a smoothed copy of its heading, plus an orbit angle from the pad or a
 * constant spin. Each late_update eases the heading, updates the orbit, then sets the position and
 * turns to the focus point. With the pad released and no spin, the orbit decays to zero.
 */
#include <algorithm>
#include <cmath>

#include "platform/context.h"
#include "platform/vehicle.h"

namespace cb {

namespace {

// The heading of a rotation in degrees: 0 along +Z, 90 along +X.
float heading_of(Quat q) {
    Vec3 f = q * Vec3::forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// Result lies in [-180, 180). fmod keeps the dividend's sign, hence the added turn: -190 gives
// -10, then 350, then 170.
float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}

}  // namespace

void FollowCamera::fields(FieldVisitor& v) {
    v("target", target_);
    v("orbit_pad", pad_);
    v("distance", distance_);
    v("height", height_);
    v("look_height", look_height_);
    v("follow_rate", follow_rate_);
    v("drag_speed", drag_speed_);
    v("return_rate", return_rate_);
    v("auto_orbit", auto_orbit_);
}

// Shown again (a camera switch), the camera starts behind the bus instead of swinging there.
void FollowCamera::on_enable() {
    placed_ = false;
}

void FollowCamera::late_update() {
    const float dt = static_cast<float>(ctx().time().delta());
    const Transform& t = target_->transform();
    const float yaw = heading_of(t.rotation());
    if (!placed_) {
        heading_ = yaw;
        placed_ = true;
    } else {
        // Wrapping the difference takes the short way round: from 170 to -170 it is +20, not -340.
        // The cap at 1 stops a long frame from overshooting.
        heading_ = wrap180(heading_ + wrap180(yaw - heading_) * std::min(1.0f, follow_rate_ * dt));
    }
    // Taken even when unused, so movement made during auto-orbit cannot pile up and jump later.
    Vec2 d = pad_->take_delta();
    if (auto_orbit_ != 0) {
        orbit_ = wrap180(orbit_ + auto_orbit_ * dt);
    } else if (pad_->held()) {
        orbit_ = wrap180(orbit_ + d.x * drag_speed_);
    } else {
        orbit_ -= orbit_ * std::min(1.0f, return_rate_ * dt);
    }
    Vec3 focus = t.position() + Vec3{0, look_height_, 0};
    Quat around = Quat::angle_axis(heading_ + orbit_, Vec3::up());
    transform().set_position(t.position() + around * Vec3{0, height_, -distance_});
    transform().look_at(focus);
}

}  // namespace cb
