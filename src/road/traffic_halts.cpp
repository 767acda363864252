/*
 * Stops and restarts a vehicle's follower as colliders enter and leave a trigger volume. Both
 * behaviours filter contacts through is_marker, so other colliders change nothing.
 */
#include "road/traffic_halts.h"

namespace cb {

namespace {

bool is_marker(const Collider& c) {
    return c.game_object().compare_tag("backcube");
}

}  // namespace

void traficstop::fields(FieldVisitor& v) {
    v("stp", stp);
}

void traficstop::on_trigger_enter(Collider& other) {
    if (!is_marker(other)) return;
    stp->set_waiting(true);
    // Overwrites the follower's speed without saving it, so the exit has to set one.
    stp->set_speed(0);
}

void traficstop::on_trigger_exit(Collider& other) {
    if (!is_marker(other)) return;
    stp->set_waiting(false);
    stp->set_speed(kSpeedAfterHalt);
}

void splinstop::fields(FieldVisitor& v) {
    v("stp", stp);
}

void splinstop::on_trigger_enter(Collider& other) {
    if (is_marker(other)) stp->pause(0);
}

void splinstop::on_trigger_exit(Collider& other) {
    if (is_marker(other)) stp->resume();
}

}  // namespace cb
