/*
 * Mirrors the bus's state onto scene objects each frame. BusBody matches the shared material's
 * texture against its paint list and activates the body at the same index. BusVisuals records rest
 * poses in start(), then update() reads the controller and sets lamps, wheels, doors and
 * instruments. Doors, steered pivots, steering wheel and needle are placed relative to those rest
 * poses, so start() must run before update() and errors do not build up.
 */
#include "vehicle/bus_visuals.h"

#include <algorithm>
#include <cmath>

#include "platform/assets.h"
#include "platform/context.h"
#include "platform/fields.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace cb {

void BusBody::fields(FieldVisitor& v) {
    v("paint", paint_);
    v("paints", paints_);
    v("bodies", bodies_);
}

void BusBody::start() {
    update();
}

void BusBody::update() {
    const Texture* t = paint_->main_texture();
    // Textures are compared by pointer and the first match wins. The shorter list sets the limit,
    // so a paint without a body is never chosen.
    for (std::size_t k = 0; k < paints_.size() && k < bodies_.size(); ++k)
        if (paints_[k] == t) {
            show(static_cast<int>(k));
            return;
        }
    // Only before anything has been shown does an unknown paint fall back to body 0.
    if (shown_ < 0) show(0);
}

void BusBody::show(int k) {
    // shown_ starts at -1, so the first call always gets past this and sets every body's active
    // state, whatever the scene had.
    if (k == shown_) return;
    shown_ = k;
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        bodies_[i]->set_active(static_cast<int>(i) == k);
}

void BusVisuals::fields(FieldVisitor& v) {
    v("bus", bus_);
    v("brake_lamps", brake_lamps_);
    v("reverse_lamps", reverse_lamps_);
    v("left_indicator", left_indicator_);
    v("right_indicator", right_indicator_);
    v("steered", steered_);
    v("wheels", wheels_);
    v("doors_back", doors_back_);
    v("doors_forward", doors_forward_);
    v("stop_panel", stop_panel_);
    v("steering_wheel", steering_wheel_);
    v("needle", needle_);
    v("gear_lamps", gear_lamps_);
    v("wheel_radius", wheel_radius_);
    v("door_slide", door_slide_);
    v("door_out", door_out_);
    v("door_time", door_time_);
    v("door_hold", door_hold_);
    v("wheel_lock", wheel_lock_);
    v("dial_top_kmh", dial_top_kmh_);
    v("blink_period", blink_period_);
}

void BusVisuals::start() {
    // Rest positions go into one list, back leaves first and then forward ones; place_doors()
    // walks it in the same order, so both loops must change together.
    door_rest_.clear();
    for (auto* list : {&doors_back_, &doors_forward_})
        for (GameObject* d : *list) door_rest_.push_back(d->transform().local_position());
    for (GameObject* w : steered_) steered_rest_.push_back(w->transform().local_rotation());
    steering_rest_ = {steering_wheel_->transform().local_rotation()};
    needle_rest_ = needle_->transform().local_rotation();
}

void BusVisuals::blink(GameObject* indicator, bool lit) {
    // The game switches the indicator object; its lamps are the children that blink.
    for (GameObject* lamp : indicator->children()) lamp->set_active(lit);
}

void BusVisuals::place_doors() {
    // Eased, so the leaves start and stop gently.
    float e = doors_ * doors_ * (3 - 2 * doors_);
    std::size_t k = 0;
    for (int dir : {-1, 1}) {
        auto& list = dir < 0 ? doors_back_ : doors_forward_;
        for (GameObject* d : list) {
            Vec3 p = door_rest_[k++];
            // The outward move is complete when e reaches a third, so the leaves clear the body
            // early in the slide and tuck in only at the end of closing. Half open, with the
            // defaults, they are 0.1 m out and 0.275 m along.
            d->transform().set_local_position(
                p + Vec3{door_out_ * std::min(1.0f, e * 3), 0, dir * door_slide_ * e});
        }
    }
}

void BusVisuals::update() {
    const double now = ctx().time().time();
    const auto dt = static_cast<float>(ctx().time().delta());
    const BusController& bus = *bus_;

    brake_lamps_->set_active(bus.brake() > 0.05f);
    reverse_lamps_->set_active(bus.gear_direction() == 2);
    // Both sides take their phase from the same clock, so they blink in step: with a 0.8 s period,
    // lit for the first 0.4 s.
    bool lit = std::fmod(now, static_cast<double>(blink_period_)) < blink_period_ * 0.5;
    blink(left_indicator_, lit);
    blink(right_indicator_, lit);

    // Wheels: the turn follows the distance rolled; kept in one turn so it never grows.
    float rolled = bus.forward_speed_kmh() / 3.6f * dt;
    // Distance over radius is the angle in radians. At 36 km/h a 0.02 s frame rolls 0.2 m, which
    // on a 0.5 m wheel is 0.4 rad or about 23 degrees. Reversing turns it the other way.
    wheel_turn_ = std::fmod(wheel_turn_ + rolled / wheel_radius_ * (180.0f / kPi), 360.0f);
    Quat spin = Quat::angle_axis(wheel_turn_, Vec3::right());
    // This replaces the local rotation outright, with no rest pose kept, unlike the steered pivots
    // below.
    for (GameObject* w : wheels_) w->transform().set_local_rotation(spin);
    Quat steer = Quat::angle_axis(bus.steer_angle(), Vec3::up());
    for (std::size_t i = 0; i < steered_.size(); ++i)
        steered_[i]->transform().set_local_rotation(steered_rest_[i] * steer);

    // Doors.
    if (stop_panel_->active_in_hierarchy()) door_close_at_ = now + door_hold_;
    // The closing time is pushed ahead on every frame the panel shows, so the hold counts from the
    // last of them. The initial -1 keeps the doors shut until the panel first appears.
    bool open = door_close_at_ >= 0 && now < door_close_at_;
    // A door time of zero or less moves the doors fully in one frame.
    float step = door_time_ > 0 ? dt / door_time_ : 1.0f;
    float was = doors_;
    doors_ = std::clamp(doors_ + (open ? step : -step), 0.0f, 1.0f);
    // The clamp makes the value settle exactly at 0 or 1, so resting doors cost no transform
    // writes.
    if (doors_ != was) place_doors();

    // Cockpit.
    steering_wheel_->transform().set_local_rotation(
        steering_rest_[0] * Quat::angle_axis(-bus.steer() * wheel_lock_, Vec3::forward()));
    float kmh = std::clamp(bus.speed_kmh(), 0.0f, dial_top_kmh_);
    // The scale runs from -120 degrees at rest to +120 at the top speed; on a 120 km/h dial, 60
    // km/h points straight at 0. The clamp above stops the needle at the end of the scale.
    float needle = -120 + 240 * kmh / dial_top_kmh_;
    needle_->transform().set_local_rotation(needle_rest_ *
                                            Quat::angle_axis(-needle, Vec3::forward()));
    int gear = bus.gear_direction();
    // Lamps are indexed by the gear numbering, so the list must be ordered drive, neutral,
    // reverse.
    for (std::size_t i = 0; i < gear_lamps_.size(); ++i)
        gear_lamps_[i]->set_active(static_cast<int>(i) == gear);
}

}  // namespace cb
