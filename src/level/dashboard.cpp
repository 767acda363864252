/*
 * Turns the bus's speed, gear and position and the level's remaining chances into HUD output.
 * update() compares the chance count with last frame's copy, and a drop starts the touch_left_
 * countdown. That one timer drives both the flash in update() and the camera shake in
 * late_update().
 */
#include "level/dashboard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/gameplay.h"
#include "platform/audio.h"
#include "platform/context.h"
#include "platform/vehicle.h"

namespace cb {

namespace {

void collect_stops(GameObject& o, std::vector<GameObject*>& out) {
    if (o.compare_tag("start_parking")) out.push_back(&o);
    for (GameObject* c : o.children()) collect_stops(*c, out);
}

// Direction is tested before the gear number, so direction 1 reads N whatever gear is engaged;
// direction 0 with gear 3 reads D3.
std::string gear_name(const BusController& bus) {
    if (bus.gear_direction() == 1) return "N";
    int g = bus.display_gear();
    if (g < 0 || bus.gear_direction() == 2) return "R";
    if (g == 0) return "N";
    return "D" + std::to_string(g);
}

}  // namespace

void Dashboard::fields(FieldVisitor& v) {
    v("bus", bus);
    v("level", level);
    v("levels", levels);
    v("needle", needle);
    v("speed_txt", speed_txt);
    v("gear_txt", gear_txt);
    v("stop_hint", stop_hint);
    v("stop_txt", stop_txt);
    v("flash", flash);
    v("shake", shake);
    v("touch_sound", touch_sound);
}

float Dashboard::needle_angle(float kmh) {
    // Clamping keeps the needle on the dial: 0 km/h gives 135 degrees, 60 gives 0, and 120 or more
    // gives -135.
    float k = std::clamp(kmh, 0.0f, kTopKmh) / kTopKmh;
    return kSweepDegrees / 2 - kSweepDegrees * k;
}

void Dashboard::start() {
    collect_stops(*levels, stops_);
    chances_ = level->fail_count;
}

void Dashboard::update() {
    const float kmh = bus->speed_kmh();
    needle->rotation = needle_angle(kmh);
    speed_txt->text = std::to_string(static_cast<int>(std::lround(kmh)));
    gear_txt->text = gear_name(*bus);
    show_stop_hint();

    // Each chance lost is one touch of an obstacle.
    if (level->fail_count < chances_) {
        touch_left_ = kTouchSeconds;
        touch_sound->play();
    }
    chances_ = level->fail_count;
    // Unscaled time lets the flash fade out even while the game is paused. With 0.2 s left the
    // edge alpha is 0.75 * 0.2 / 0.4 = 0.375.
    if (touch_left_ > 0) touch_left_ -= ctx().time().unscaled_delta();
    const bool flashing = touch_left_ > 0;
    if (flash->active_self() != flashing) flash->set_active(flashing);
    if (flashing)
        for (GameObject* edge : flash->children())
            if (auto* img = edge->get_component<Image>())
                img->color.a = static_cast<float>(0.75 * touch_left_ / kTouchSeconds);
}

void Dashboard::show_stop_hint() {
    const Vec3 at = bus->origin();
    // Starting at the limit means "nothing in range" needs no separate flag: the value drops below
    // 80 only if an active stop is closer. Height is ignored in the distance.
    float nearest = kHintMetres;
    for (GameObject* s : stops_) {
        if (!s->active_in_hierarchy()) continue;
        Vec3 d = s->transform().position() - at;
        nearest = std::min(nearest, std::sqrt(d.x * d.x + d.z * d.z));
    }
    const bool near = nearest < kHintMetres;
    if (stop_hint->active_self() != near) stop_hint->set_active(near);
    if (!near) return;
    if (nearest > 6)
        stop_txt->text =
            "BUS STOP AHEAD: STOP IN " + std::to_string(static_cast<int>(nearest)) + " m";
    else if (bus->speed_kmh() >= 2)
        stop_txt->text = "STOP HERE: SLOW BELOW 2 km/h";
    else
        stop_txt->text = "WAIT FOR THE PASSENGERS";
}

void Dashboard::late_update() {
    if (touch_left_ <= 0) return;
    // A fading judder, the same every time (the game stays deterministic).
    const float k = static_cast<float>(touch_left_ / kTouchSeconds);
    // Runs from about 24 down to 0 as the timer empties, while k shrinks the swing from 1 to 0.
    // The offset is added to the current position, so it relies on the camera being placed afresh
    // each frame.
    const float t = static_cast<float>(touch_left_) * 60;
    const Vec3 offset{0.18f * k * std::sin(t * 1.7f), 0.12f * k * std::sin(t * 2.3f + 1), 0};
    shake->transform().set_position(shake->transform().position() +
                                    shake->transform().rotation() * offset);
}

}  // namespace cb
