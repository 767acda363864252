/*
 * Stops a traffic vehicle's follower when a marker enters the sensing volume and starts it again
 * when one leaves. The horn runs as a chain of delayed calls: entry arms honk, honk arms itself,
 * exit cancels it.
 */
#include "road/traffic_halts.h"

#include "platform/audio.h"

namespace cb {

namespace {

bool is_marker(const Collider& c) {
    return c.game_object().compare_tag("backcube");
}

bool is_bus(const Collider& c) {
    // The tag is read on the marker's direct parent, so a marker placed deeper in the bus would
    // not count as the bus's.
    const GameObject* vehicle = c.game_object().parent();
    return vehicle && vehicle->compare_tag("Player");
}

void sound_horn(const Behaviour& b) {
    if (auto* horn = b.game_object().get_component<AudioSource>()) horn->play();
}

}  // namespace

void traficstop::fields(FieldVisitor& v) {
    v("stp", stp);
}

void traficstop::on_trigger_enter(Collider& other) {
    if (!is_marker(other)) return;
    stp->set_waiting(true);
    stp->set_speed(0);
    if (is_bus(other)) invoke(&traficstop::honk, kHornAfter);
}

void traficstop::on_trigger_exit(Collider& other) {
    if (!is_marker(other)) return;
    stp->set_waiting(false);
    stp->set_speed(kSpeedAfterHalt);
    cancel_invoke(&traficstop::honk);
}

void traficstop::honk() {
    sound_horn(*this);
    // Under a lasting halt the horn sounds at 3, 10, 17 seconds and so on.
    invoke(&traficstop::honk, kHornEvery);
}

void splinstop::fields(FieldVisitor& v) {
    v("stp", stp);
}

void splinstop::on_trigger_enter(Collider& other) {
    if (!is_marker(other)) return;
    stp->pause(0);
    if (is_bus(other)) invoke(&splinstop::honk, kHornAfter);
}

void splinstop::on_trigger_exit(Collider& other) {
    if (!is_marker(other)) return;
    stp->resume();
    cancel_invoke(&splinstop::honk);
}

void splinstop::honk() {
    sound_horn(*this);
    invoke(&splinstop::honk, kHornEvery);
}

}  // namespace cb
