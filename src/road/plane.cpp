/*
 * Moves an object from waypoint to waypoint and puts it back at a start pose after the last. awake
 * disables the behaviour unless count indexes Way, which is what lets update index Way without a
 * check. count carries the progress from frame to frame.
 */
#include "road/plane.h"

#include <algorithm>
#include <string>

#include "platform/context.h"

namespace cb {

void plane::fields(FieldVisitor& v) {
    v("Speed", Speed);
    v("Speed1", Speed1);
    v("Distance", Distance);
    v("Way", Way);
    v("count", count);
    v("start_point", start_point);
}

void plane::awake() {
    if (!Way.empty() && count >= 0 && count < static_cast<int>(Way.size())) return;
    ctx().device().log_error("plane on " + game_object().path() + ": count " +
                             std::to_string(count) + " is not a waypoint of Way (" +
                             std::to_string(Way.size()) + " waypoints); the aircraft does not fly");
    set_enabled(false);
}

void plane::update() {
    const float dt = static_cast<float>(ctx().time().delta());
    Transform& t = transform();
    const Transform& target = Way[static_cast<std::size_t>(count)]->transform();

    t.set_position(move_towards(t.position(), target.position(), static_cast<float>(Speed) * dt));
    // The weight is capped at 1 so that a long frame cannot turn past the target: Speed1 3 over
    // 0.5 s gives 1.5, used as 1.
    t.set_rotation(nlerp(t.rotation(), target.rotation(),
                         std::clamp(dt * static_cast<float>(Speed1), 0.0f, 1.0f)));

    const float reach = static_cast<float>(Distance);
    if (distance(t.position(), target.position()) <= reach &&
        count < static_cast<int>(Way.size()) - 1) {
        ++count;
        // target still names the waypoint just reached; without this return the test below would
        // pass too and send the aircraft back to the start.
        return;
    }
    if (distance(t.position(), target.position()) <= reach) {
        // The last waypoint: back to the start at once, not flown.
        count = 0;
        t.set_position(start_point->transform().position());
        t.set_rotation(start_point->transform().rotation());
    }
}

}  // namespace cb
