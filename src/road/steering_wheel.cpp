#include "road/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "platform/context.h"

namespace cb {

namespace {
// Front wheels' steer angle at full output.
constexpr float kFrontWheelLock = 40;
// Closer to the centre than this (screen pixels, where a finger is) the pointer's bearing
// jumps about; it does not turn the wheel.
constexpr float kDeadZoneSqr = 400;
}  // namespace

void SteeringWheel::fields(FieldVisitor& v) {
    v("Wheelbeingheld", Wheelbeingheld);
    v("Wheel", Wheel);
    v("WheelAngle", WheelAngle);
    v("LastWheelAngle", LastWheelAngle);
    v("center", center);
    v("MaxSteerAngle", MaxSteerAngle);
    v("ReleaseSpeed", ReleaseSpeed);
    v("OutPut", OutPut);
    v("Car", Car);
}

float SteeringWheel::bearing(Vec2 p) const {
    Vec2 d = p - center;
    const double up_x = 0, up_y = 1;
    double lengths = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
    if (lengths < 1e-15) return 0;
    double c = std::clamp((up_x * d.x + up_y * d.y) / lengths, -1.0, 1.0);
    return static_cast<float>(std::acos(c) * 57.29578);
}

void SteeringWheel::on_pointer_down(const PointerEvent& e) {
    Wheelbeingheld = true;
    // The wheel's pivot in screen pixels, where the pointer's screen position is.
    const Vec2 screen = ctx().input().screen_size();
    Canvas* canvas = Wheel->canvas();
    const float scale = canvas ? canvas->scale_factor(screen) : 1;
    Rect2 r = Wheel->canvas_rect(canvas ? canvas->size(screen) : screen);
    center = (r.min + Vec2{r.size().x * Wheel->pivot.x, r.size().y * Wheel->pivot.y}) * scale;
    LastWheelAngle = bearing(e.screen_position);
}

void SteeringWheel::on_pointer_drag(const PointerEvent& e) {
    turn_to(e.screen_position);
}

void SteeringWheel::on_pointer_up(const PointerEvent& e) {
    turn_to(e.screen_position);
    Wheelbeingheld = false;
}

void SteeringWheel::turn_to(Vec2 p) {
    float now = bearing(p);
    if ((p - center).sqr_length() >= kDeadZoneSqr) {
        // The bearing is measured from up on both sides, so the side gives the direction.
        if (p.x > center.x)
            WheelAngle += now - LastWheelAngle;
        else
            WheelAngle -= now - LastWheelAngle;
    }
    WheelAngle = std::clamp(WheelAngle, -MaxSteerAngle, MaxSteerAngle);
    LastWheelAngle = now;
}

void SteeringWheel::fixed_update() {
    if (!Wheelbeingheld && WheelAngle != 0) {
        float step = ReleaseSpeed * static_cast<float>(ctx().time().delta());
        if (std::abs(step) > std::abs(WheelAngle))
            WheelAngle = 0;
        else if (WheelAngle > 0)
            WheelAngle -= step;
        else
            WheelAngle += step;
    }
    // The image shows the angle of the previous step: OutPut is updated after it. A wheel
    // left alone follows the bus's steering from the keys or a stick, so it turns with
    // every steering input.
    float steering = Wheelbeingheld || OutPut != 0 ? OutPut : Car->steer();
    float shown = -MaxSteerAngle * steering;
    if (Wheel->rotation != shown || !image_turned_) {
        Wheel->rotation = shown;
        Wheel->transform().set_local_euler({0, 0, shown});
        image_turned_ = true;
    }
    OutPut = WheelAngle / MaxSteerAngle;
    Car->set_steer_angle(BusController::FrontWheel::left, OutPut * kFrontWheelLock);
    Car->set_steer_angle(BusController::FrontWheel::right, OutPut * kFrontWheelLock);
}

void SteeringWheel::on_disable() {
    OutPut = 0;
}

}  // namespace cb
