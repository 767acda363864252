// The on-screen steering wheel of the steering-wheel control scheme. It sits on the wheel's
// UI image: a press and a drag around the wheel's centre turn it, a release lets it spin
// back to straight at ReleaseSpeed. OutPut, -1 full left .. +1 full right, is what the
// vehicle package's controls read as steering in scheme 2; every physics step the wheel
// also steers the front wheels of Car by OutPut x 40 degrees.
//
// Hooks: the pointer events of the event system (step 1 of a frame) turn the wheel;
// fixed_update, before each physics step, returns a released wheel, rotates the image to
// the previous step's output (a wheel at rest to the bus's steering from the keyboard or a
// controller), computes OutPut and steers Car; on_disable (the wheel hidden,
// another scheme) sets OutPut to 0 and keeps the angle.
#pragma once

#include "platform/behaviour.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace cb {

class SteeringWheel : public Behaviour, public SteeringWheelOutput {
  public:
    static constexpr const char* kTypeName = "SteeringWheel";

    bool Wheelbeingheld = false;
    Rect* Wheel = nullptr;
    float WheelAngle = 0;
    float LastWheelAngle = 0;
    Vec2 center{};
    float MaxSteerAngle = 200;
    float ReleaseSpeed = 300;
    float OutPut = 0;
    BusController* Car = nullptr;

    void fields(FieldVisitor& v) override;
    void fixed_update() override;
    void on_disable() override;
    void on_pointer_drag(const PointerEvent& e) override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;

    float steering_output() const override { return OutPut; }

    // The unsigned angle in degrees between the screen's up direction and `p` - `center`.
    float bearing(Vec2 p) const;

  private:
    void turn_to(Vec2 p);
    bool image_turned_ = false;
};

}  // namespace cb
