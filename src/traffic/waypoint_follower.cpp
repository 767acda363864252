#include <algorithm>
#include <cmath>

#include "platform/fields.h"
#include "platform/time.h"
#include "platform/traffic.h"

namespace cb {

namespace {

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Signed angle in degrees about the vertical axis from `from` to `to` (both flat, non-zero);
// positive turns to the right.
float yaw_between(Vec3 from, Vec3 to) {
    float s = from.z * to.x - from.x * to.z;
    float c = from.x * to.x + from.z * to.z;
    return std::atan2(s, c) * kRadToDeg;
}

// Below this share of the agent speed the vehicle does not slow for a turn, so a waypoint
// straight behind it is still reached, on a tight circle.
constexpr float kSlowestInTurns = 0.25f;

}  // namespace

void WaypointFollower::fields(FieldVisitor& v) {
    v("waypoints", waypoints_);
    v("speed", speed_);
    v("acceleration", acceleration_);
    v("angular_speed", angular_speed_);
    v("arrive_distance", arrive_distance_);
    v("loop", loop_);
    v("waiting", waiting_);
    v("current_speed", current_speed_);
    v("target", target_);
}

void WaypointFollower::set_speed(float units_per_second) { speed_ = std::max(0.0f, units_per_second); }

void WaypointFollower::start() {
    route_.clear();
    for (GameObject* w : waypoints_) route_.push_back(w->transform().position());
    current_speed_ = 0;
    target_ = 0;
    finished_ = route_.empty();
    speed_ = std::max(0.0f, speed_);
}

void WaypointFollower::move_on() {
    if (target_ + 1 < static_cast<int>(route_.size())) {
        ++target_;
    } else if (loop_) {
        target_ = 0;
    } else {
        finished_ = true;
    }
}

void WaypointFollower::fixed_update() {
    if (finished_) {
        current_speed_ = 0;
        return;
    }
    const float dt = static_cast<float>(Time::fixed_delta());
    Transform& t = transform();
    Vec3 pos = t.position();

    // Arrival: move on unless held here. At most one waypoint a step, so a route of waypoints
    // closer than the arrival radius is still followed in order.
    bool holding = false;
    if (flat(route_[static_cast<std::size_t>(target_)] - pos).length() <= arrive_distance_) {
        if (waiting_) {
            holding = true;
        } else {
            move_on();
            if (finished_) {
                current_speed_ = 0;
                return;
            }
        }
    }
    const Vec3 goal = route_[static_cast<std::size_t>(target_)];
    const Vec3 to_goal = flat(goal - pos);
    const float goal_distance = to_goal.length();

    Vec3 forward = flat(t.forward()).normalized();
    if (forward.sqr_length() == 0) forward = Vec3::forward();
    float remaining_turn = 0;
    if (goal_distance > 1e-4f) {
        Vec3 wanted = to_goal / goal_distance;
        float angle = yaw_between(forward, wanted);
        float max_turn = angular_speed_ * dt;
        float turn = std::clamp(angle, -max_turn, max_turn);
        forward = (Quat::angle_axis(turn, Vec3::up()) * forward).normalized();
        remaining_turn = angle - turn;
    }

    float desired = holding ? 0.0f : speed_;
    desired *= std::clamp(std::cos(remaining_turn * kDegToRad), kSlowestInTurns, 1.0f);
    if (acceleration_ <= 0) {
        current_speed_ = desired;
    } else {
        float dv = acceleration_ * dt;
        current_speed_ = std::clamp(desired, current_speed_ - dv, current_speed_ + dv);
    }

    const float step = current_speed_ * dt;
    Vec3 next = pos + forward * step;
    if (goal_distance > 1e-4f)
        next.y = pos.y + (goal.y - pos.y) * std::min(1.0f, step / goal_distance);
    t.set_position(next);
    t.set_rotation(Quat::look_rotation(forward));
}

}  // namespace cb
