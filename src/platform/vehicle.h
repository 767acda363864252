// The vehicle package as the game sees it: the bus controller on the bus object, the
// package-wide on-screen driving controls, and the cameras that look at the bus.
#pragma once

#include "platform/behaviour.h"

namespace cb {

// The bus: engine, gears, steering, brakes. Other values of the package are its own.
class BusController;

// The on-screen driving controls on the level's `canGroup`. The control scheme is
// package-wide: 0 touch buttons, 1 tilt, 2 steering wheel, 3 joystick; only the controls of
// the current scheme are shown (pedals always).
class MobileControls;

// The showroom camera orbits its target: a horizontal angle about the vertical axis and an
// elevation, both in degrees, changed by dragging; the menu sets both when the showroom opens.
class ShowroomCamera : public Behaviour {
public:
    static constexpr const char* kTypeName = "ShowroomCamera";
    void fields(FieldVisitor& v) override;
    void late_update() override;

    void set_orbit(float horizontal_degrees, float vertical_degrees);
    float orbit_x() const { return orbit_x_; }
    float orbit_y() const { return orbit_y_; }

private:
    GameObject* target_ = nullptr;
    float distance_ = 14;
    float min_y_ = -5;
    float max_y_ = 40;
    float drag_speed_ = 0.25f;  // degrees per screen pixel
    float orbit_x_ = 0;
    float orbit_y_ = 10;
};

}  // namespace cb
