#include <algorithm>

#include "platform/ui.h"
#include "platform/vehicle.h"

namespace cb {

void Joystick::fields(FieldVisitor& v) {
    v("radius", radius_);
}

void Joystick::on_pointer_down(const PointerEvent& e) {
    origin_ = e.position;
    value_ = {};
}

void Joystick::on_pointer_drag(const PointerEvent& e) {
    Vec2 d = e.position - origin_;
    float r = radius_ > 0 ? radius_ : 1;
    float len = d.length();
    // Past the rim the stick points the same way at full deflection.
    if (len > r) d = d * (r / len);
    value_ = {d.x / r, d.y / r};
}

void Joystick::on_pointer_up(const PointerEvent&) {
    value_ = {};
}

void Joystick::on_disable() {
    value_ = {};
}

}  // namespace cb
