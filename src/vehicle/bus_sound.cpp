/*
 * Turns the bus's state into sound once per frame. late_update() first blends the three engine
 * loops from revolutions and load, then checks for a stop that releases the air brakes, then
 * follows the doors. Door sounds come from the animated leaves when `doors` is set, otherwise from
 * the passenger panel and a timer. Gains, load and the door and motion flags carry over between
 * frames, so each one-shot plays on a change and not on every frame.
 */
#include "vehicle/bus_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/context.h"
#include "platform/fields.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "vehicle/bus_design.h"
#include "vehicle/bus_physics.h"
#include "vehicle/bus_visuals.h"

namespace cb {

namespace {

// A stop is from above kMovingKmh to below kStoppedKmh.
constexpr float kMovingKmh = 6;
constexpr float kStoppedKmh = 0.5f;
constexpr float kDoorsMoveOffKmh = 2;
// How fast the loops' volumes follow the engine, per second: quick enough for a gear change,
// slow enough to never click.
constexpr float kFadeRate = 4;
constexpr float kLoadRate = 3;

// Lands exactly on the target instead of overshooting, provided `step` is not negative. With
// kFadeRate 4 a gain needs a quarter of a second to go from 0 to 1.
float approach(float now, float target, float step) {
    return now < target ? std::min(target, now + step) : std::max(target, now - step);
}

float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A hidden loop stays off until it is shown (play_on_enable starts it then).
void keep_playing(AudioSource* s) {
    if (s && s->is_active_and_enabled() && !s->is_playing()) s->play();
}

}  // namespace

void BusSound::fields(FieldVisitor& v) {
    v("idle", idle);
    v("pull", pull);
    v("coast", coast);
    v("air_brake", air_brake);
    v("door_open", door_open);
    v("door_close", door_close);
    v("doors", doors);
    v("passenger_panel", passenger_panel);
    v("volume", volume);
}

void BusSound::start() {
    bus_ = game_object().get_component<BusController>();
}

void BusSound::late_update() {
    engine(static_cast<float>(ctx().time().delta()));
    stops();
    if (doors)
        doors_follow_the_leaves();
    else
        doors_follow_the_panel();
}

void BusSound::engine(float dt) {
    if (!bus_) return;
    // Until the controller has its physics, the stock city bus supplies the idle and governor
    // speeds.
    const BusDesign design = bus_->physics() ? bus_->physics()->design() : BusDesign::city_bus();
    const float rpm = bus_->engine_rpm();
    const bool running = bus_->engine_running() && rpm > 0;
    // 0 at idle, 1 at the governor.
    const float revs =
        std::clamp((rpm - design.idle_rpm) / (design.max_rpm - design.idle_rpm), 0.0f, 1.0f);
    // Pulling while the driver asks for power, coasting when they let go.
    const float asked = bus_->gear_direction() == 1 ? 0.0f : bus_->throttle();
    // The pedal can jump in one frame, but the load takes a third of a second to go from 0 to 1,
    // so pull and coast trade places gradually. Neutral counts as no throttle.
    load_ = approach(load_, std::clamp(asked, 0.0f, 1.0f), kLoadRate * dt);

    // The idle loop hands over to the others as revolutions rise (equal power).
    const float off_idle = smoothstep(0.0f, 0.3f, revs);
    // The three weights add up to 1 at full revolutions and load, giving exactly `volume`. At idle
    // without load, 0.6 gives 0.33.
    const float loud = running ? volume * (0.55f + 0.3f * revs + 0.15f * load_) : 0.0f;
    // Square roots keep the summed squares of the gains constant, before the coast loop's 0.8 cut.
    // At revs 0.15, off_idle is 0.5, so under full load idle and pull each get about 0.71 of
    // `loud`.
    const float idle_target = loud * std::sqrt(1 - off_idle);
    const float pull_target = loud * std::sqrt(off_idle * load_);
    const float coast_target = loud * std::sqrt(off_idle * (1 - load_)) * 0.8f;
    idle_gain_ = approach(idle_gain_, idle_target, kFadeRate * dt);
    pull_gain_ = approach(pull_gain_, pull_target, kFadeRate * dt);
    coast_gain_ = approach(coast_gain_, coast_target, kFadeRate * dt);

    // After the engine stops the loops are still fading out, so their pitch stays at idle speed
    // meanwhile.
    const float heard_rpm = running ? rpm : design.idle_rpm;
    auto layer = [&](AudioSource* s, float gain, float pitch) {
        if (!s) return;
        keep_playing(s);
        s->set_volume(gain);
        s->set_pitch(pitch);
    };
    layer(idle, idle_gain_, std::clamp(heard_rpm / design.idle_rpm, 0.5f, 2.0f));
    layer(pull, pull_gain_, heard_rpm / kLoopRpm);
    layer(coast, coast_gain_, heard_rpm / kLoopRpm);
}

void BusSound::stops() {
    const float kmh = bus_ ? bus_->speed_kmh() : 0;
    // The gap between the two speeds keeps jitter near standstill from repeating the hiss: the bus
    // must exceed 6 km/h again before another stop counts.
    if (kmh > kMovingKmh) moving_ = true;
    if (moving_ && kmh < kStoppedKmh) {
        moving_ = false;
        if (air_brake) air_brake->play();
    }
}

void BusSound::doors_follow_the_leaves() {
    const float now = doors->doors_open();
    const int moving = now > leaves_ ? 1 : now < leaves_ ? -1 : 0;
    if (moving != 0 && moving != leaves_moving_) {
        AudioSource* s = moving > 0 ? door_open : door_close;
        if (s) s->play();
    }
    // The last direction is kept while the leaves rest, so pausing and carrying on the same way is
    // silent; only a reversal plays a sound.
    if (moving != 0) leaves_moving_ = moving;
    leaves_ = now;
}

void BusSound::doors_follow_the_panel() {
    const float kmh = bus_ ? bus_->speed_kmh() : 0;
    const double now = ctx().time().time();
    const bool shown = passenger_panel && passenger_panel->active_in_hierarchy();
    if (shown && !panel_shown_ && !doors_open_) {
        doors_open_ = true;
        doors_close_at_ = -1;
        if (door_open) door_open->play();
    }
    // The countdown starts on the frame the panel goes: hidden at 10 s, the doors close at 13 s,
    // or earlier once the bus exceeds 2 km/h. A negative time means no closing is due.
    if (!shown && panel_shown_ && doors_open_) doors_close_at_ = now + kDoorsCloseAfter;
    panel_shown_ = shown;
    const bool time_up = doors_close_at_ >= 0 && now >= doors_close_at_;
    if (doors_open_ && (time_up || kmh > kDoorsMoveOffKmh)) {
        doors_open_ = false;
        doors_close_at_ = -1;
        if (door_close) door_close->play();
    }
}

}  // namespace cb
