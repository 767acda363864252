/*
 * Sums pointer movement between reads; take_delta() hands over the scaled total and empties it, so
 * a pad serves one reader: two would split the movement.
 */
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace cb {

void OrbitPad::on_pointer_down(const PointerEvent&) {
    held_ = true;
}

void OrbitPad::on_pointer_drag(const PointerEvent& e) {
    delta_ = delta_ + e.delta;
}

void OrbitPad::on_pointer_up(const PointerEvent& e) {
    delta_ = delta_ + e.delta;
    held_ = false;
}

void OrbitPad::on_disable() {
    held_ = false;
    delta_ = {};
}

Vec2 OrbitPad::take_delta() {
    Vec2 d = delta_ * sensitivity;
    delta_ = {};
    return d;
}

}  // namespace cb
