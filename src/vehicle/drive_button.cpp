#include "platform/vehicle.h"

namespace cb {

void DriveButton::on_pointer_down(const PointerEvent&) {
    held_ = true;
}

void DriveButton::on_pointer_up(const PointerEvent&) {
    held_ = false;
}

// A control hidden under the finger (the scheme changed) must not stay pressed.
void DriveButton::on_disable() {
    held_ = false;
}

}  // namespace cb
