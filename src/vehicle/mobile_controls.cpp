/*
 * Merges touch controls, keys, axes and the active steering scheme into one set of bus inputs on
 * each fixed step. set_scheme decides which control objects are shown, and fixed_update reads
 * steering from the same scheme_. The pedals, keys and axes work in every scheme. Inputs are
 * rewritten on every step, so a released control falls back without a separate reset.
 */
#include <algorithm>

#include "platform/context.h"
#include "platform/vehicle.h"

namespace cb {

namespace {
float clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}
}  // namespace

void MobileControls::fields(FieldVisitor& v) {
    v("bus", bus_);
    v("throttle_pedal", throttle_pedal_);
    v("brake_pedal", brake_pedal_);
    v("handbrake_button", handbrake_button_);
    v("left_button", left_button_);
    v("right_button", right_button_);
    v("pedals", pedals_);
    v("buttons", buttons_);
    v("steering_wheel", steering_wheel_);
    v("joystick", joystick_);
    v("tilt_full", tilt_full_);
    v("scheme", scheme_);
}

void MobileControls::awake() {
    // Finds the wheel by its interface, not its concrete type; if several components match, the
    // last one is used.
    for (auto& c : steering_wheel_->components())
        if (auto* w = dynamic_cast<const SteeringWheelOutput*>(c.get())) wheel_ = w;
    set_scheme(scheme_);
}

void MobileControls::set_scheme(int scheme) {
    if (scheme < kTouchButtons || scheme > kJoystick) return;
    scheme_ = scheme;
    // Tilt matches none of the three tests below, so it leaves only the pedals showing.
    pedals_->set_active(true);
    buttons_->set_active(scheme == kTouchButtons);
    steering_wheel_->set_active(scheme == kSteeringWheel);
    joystick_->game_object().set_active(scheme == kJoystick);
}

float MobileControls::wheel_output() const {
    return wheel_ ? wheel_->steering_output() : 0;
}

void MobileControls::fixed_update() {
    const Input& in = ctx().input();
    // The strongest source wins instead of the sum. Vertical is split by sign: -0.4 adds nothing
    // to the throttle and asks for 0.4 brake.
    float throttle = std::max({throttle_pedal_->held() ? 1.0f : 0.0f, in.axis("Throttle"),
                               std::max(0.0f, in.axis("Vertical"))});
    float brake = std::max({brake_pedal_->held() ? 1.0f : 0.0f, in.axis("Brake"),
                            std::max(0.0f, -in.axis("Vertical"))});
    if (in.key("up") || in.key("w")) throttle = 1;
    if (in.key("down") || in.key("s")) brake = 1;

    float steer = 0;
    switch (scheme_) {
        case kTouchButtons:
            steer = (right_button_->held() ? 1.0f : 0.0f) - (left_button_->held() ? 1.0f : 0.0f);
            break;
        case kTilt:
            steer = tilt_full_ > 0 ? in.acceleration().x / tilt_full_ : 0;
            break;
        case kSteeringWheel:
            steer = wheel_output();
            break;
        case kJoystick: {
            Vec2 j = joystick_->value();
            steer = j.x;
            throttle = std::max(throttle, j.y);
            brake = std::max(brake, -j.y);
            break;
        }
    }
    // The desktop's keys and sticks add to whatever the scheme gives.
    steer += in.axis("Horizontal");
    // The sum may pass full lock, so it is clamped only when sent: a joystick at 0.5 plus the
    // right key makes 1.5, sent as 1, while opposite inputs cancel.
    if (in.key("left") || in.key("a")) steer -= 1;
    if (in.key("right") || in.key("d")) steer += 1;

    bus_->set_throttle(std::clamp(throttle, 0.0f, 1.0f));
    bus_->set_brake(std::clamp(brake, 0.0f, 1.0f));
    bus_->set_steer(clamp1(steer));
    bus_->set_handbrake(handbrake_button_->held());
}

}  // namespace cb
