#include <algorithm>
#include <cmath>
#include <string>

#include "platform/context.h"
#include "platform/fields.h"
#include "platform/time.h"
#include "platform/traffic.h"

namespace cb {

namespace {

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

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

void WaypointFollower::set_speed(float units_per_second) {
    speed_ = std::max(0.0f, units_per_second);
}

void WaypointFollower::start() {
    route_.clear();
    for (GameObject* w : waypoints_) route_.push_back(w->transform().position());
    current_speed_ = 0;
    finished_ = route_.empty();
    speed_ = std::max(0.0f, speed_);
    if (!route_.empty() && (target_ < 0 || target_ >= static_cast<int>(route_.size()))) {
        ctx().device().log_error("WaypointFollower on " + game_object().path() + ": target " +
                                 std::to_string(target_) + " is not a waypoint of the route (" +
                                 std::to_string(route_.size()) +
                                 " waypoints); it starts at the first");
        target_ = 0;
    }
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
    const Vec3 pos = t.position();

    // Arrival: on to the next waypoint unless held here. At most one waypoint a step, so a
    // route of waypoints closer together than the arrival radius is still followed in order.
    if (!waiting_ &&
        flat(route_[static_cast<std::size_t>(target_)] - pos).length() <= arrive_distance_)
        move_on();
    if (finished_) {
        current_speed_ = 0;
        return;
    }
    const Vec3 goal = route_[static_cast<std::size_t>(target_)];
    const Vec3 to_goal = flat(goal - pos);
    const float goal_distance = to_goal.length();

    // Held at this waypoint (waiting, or the end of a route that does not loop): brake so as
    // to stop at it, and do not steer, so that a vehicle that rolls past does not turn round.
    const bool last = !loop_ && target_ + 1 == static_cast<int>(route_.size());
    const float braking =
        acceleration_ > 0 ? current_speed_ * current_speed_ / (2 * acceleration_) : 0;
    const bool stopping = (waiting_ || last) && goal_distance <= arrive_distance_ + braking;

    Vec3 forward = flat(t.forward()).normalized();
    if (forward.sqr_length() == 0) forward = Vec3::forward();
    float desired = stopping ? 0.0f : speed_;
    if (!stopping && goal_distance > 1e-4f) {
        const float angle = yaw_between(forward, to_goal / goal_distance);
        const float max_turn = angular_speed_ * dt;
        const float turn = std::clamp(angle, -max_turn, max_turn);
        forward = (Quat::angle_axis(turn, Vec3::up()) * forward).normalized();
        // Slow down while the turn still to make is large, so the turning circle shrinks
        // and the vehicle takes the corner instead of circling the waypoint.
        desired *= std::clamp(std::cos((angle - turn) * kDegToRad), kSlowestInTurns, 1.0f);
    }
    if (acceleration_ <= 0) {
        current_speed_ = desired;
    } else {
        const float dv = acceleration_ * dt;
        current_speed_ = std::clamp(desired, current_speed_ - dv, current_speed_ + dv);
    }
    if (last && stopping && current_speed_ == 0) finished_ = true;

    const float step = current_speed_ * dt;
    Vec3 next = pos + forward * step;
    if (goal_distance > 1e-4f)
        next.y = pos.y + (goal.y - pos.y) * std::min(1.0f, step / goal_distance);
    t.set_position(next);
    t.set_rotation(Quat::look_rotation(forward));
}

}  // namespace cb
