/*
 * Keeps the chosen gear (0 drive, 1 neutral, 2 reverse) and passes it to the bus. Keys step it by
 * one, while a press or drag picks it from the pointer's height on the lever. Both routes end in
 * set_gear_direction, which ignores values outside 0..2.
 */
#include <algorithm>

#include "platform/context.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace cb {

void GearLever::fields(FieldVisitor& v) {
    v("bus", bus_);
    v("gear_direction", gear_);
}

void GearLever::start() {
    set_gear_direction(gear_);
}

void GearLever::set_gear_direction(int direction) {
    if (direction < 0 || direction > 2) return;
    gear_ = direction;
    bus_->set_gear_direction(direction);
}

void GearLever::update() {
    Input& in = ctx().input();
    int want = gear_;
    if (in.key_down("e")) want = std::max(0, gear_ - 1);
    if (in.key_down("q")) want = std::min(2, gear_ + 1);
    // At either end the clamped step changes nothing, so the button does not click.
    if (want == gear_) return;
    set_gear_direction(want);
    if (auto* b = game_object().get_component<Button>()) b->click();
}

void GearLever::on_pointer_down(const PointerEvent& e) {
    move_to(e);
}

void GearLever::on_pointer_drag(const PointerEvent& e) {
    move_to(e);
}

void GearLever::move_to(const PointerEvent& e) {
    auto* rect = game_object().get_component<Rect>();
    Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas) return;
    Rect2 r = rect->canvas_rect(canvas->size(ctx().input().screen_size()));
    float h = r.size().y;
    if (h <= 0) return;
    // Top third drive, middle neutral, bottom reverse, as the lever's slot is drawn.
    float t = (e.position.y - r.min.y) / h;
    // On a lever 300 high, a pointer 210 above the bottom gives 0.7, drive; exactly one or two
    // thirds gives neutral.
    set_gear_direction(t > 2.0f / 3.0f ? 0 : t < 1.0f / 3.0f ? 2 : 1);
}

}  // namespace cb
