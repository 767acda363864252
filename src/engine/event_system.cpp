/*
 * Turns raw pointer positions into hooks and clicks on UI objects. A press walks the object trees
 * to list what can be hit, sorts that list by canvas, takes the top-most element under the point
 * and climbs to the object that handles it. That object is stored under the pointer id, so drags
 * and the release go to it wherever the pointer has moved since. Only the release tests for a hit
 * again, to decide whether it counts as a click.
 */
#include "engine/event_system.h"

#include <algorithm>

#include "engine/scene.h"
#include "platform/behaviour.h"

namespace cb {

namespace {

// A button takes the press even when it is disabled or not interactable, so it still covers what
// lies beneath it.
bool takes_press(const GameObject& o) {
    if (o.get_component<Button>()) return true;
    auto* img = o.get_component<Image>();
    return img && img->enabled() && img->raycast_target;
}

// The object that handles a press on `hit`: itself or the nearest parent below the canvas
// with a button or a behaviour.
GameObject* handler_of(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent()) {
        // The climb stops at a canvas, so a behaviour on the canvas object gets no presses from
        // the elements inside it, unless that object also has a button.
        if (o->get_component<Canvas>() && !o->get_component<Button>()) return nullptr;
        if (o->get_component<Button>() || o->get_component<Behaviour>()) return o;
    }
    return nullptr;
}

void collect(GameObject& o, Canvas* canvas, Vec2 screen, std::vector<UiElement>& out) {
    if (!o.active_in_hierarchy()) return;
    // An enabled nested canvas takes over for its subtree; a disabled one leaves the outer canvas
    // in force.
    if (auto* c = o.get_component<Canvas>(); c && c->enabled()) canvas = c;
    if (canvas) {
        if (auto* r = o.get_component<Rect>(); r && takes_press(o))
            out.push_back({&o, r, canvas, EventSystem::screen_rect(*r, screen)});
    }
    for (auto* child : o.children()) collect(*child, canvas, screen, out);
}

// Converts pixels to canvas units but keeps screen_position in pixels. At scale 2, a press at
// (200, 100) gives position (100, 50).
PointerEvent event_at(const UiElement* e, Vec2 screen, Vec2 at, Vec2 delta, Vec2 first) {
    PointerEvent ev;
    float s = e && e->canvas ? e->canvas->scale_factor(screen) : 1;
    ev.position = at * (1 / s);
    ev.screen_position = at;
    ev.delta = delta * (1 / s);
    ev.press_position = first * (1 / s);
    return ev;
}

}  // namespace

Rect2 EventSystem::screen_rect(const Rect& rect, Vec2 screen) {
    Canvas* c = rect.canvas();
    if (!c) return rect.canvas_rect(screen);
    float s = c->scale_factor(screen);
    // The layout is worked out in canvas units, so the result is scaled back to pixels to match
    // pointer positions.
    Rect2 r = rect.canvas_rect(c->size(screen));
    return {r.min * s, r.max * s};
}

std::vector<UiElement> EventSystem::hit_targets(const std::vector<Scene*>& scenes, Vec2 screen) {
    std::vector<UiElement> out;
    for (Scene* s : scenes)
        for (auto* root : s->roots()) collect(*root, nullptr, screen, out);
    // Higher sort order on top; within one order, the traversal order (later on top).
    std::stable_sort(out.begin(), out.end(), [](const UiElement& a, const UiElement& b) {
        return a.canvas->sort_order < b.canvas->sort_order;
    });
    return out;
}

GameObject* EventSystem::hit(const std::vector<Scene*>& scenes, Vec2 screen, Vec2 at) const {
    auto targets = hit_targets(scenes, screen);
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (it->screen.contains(at)) return it->object;
    return nullptr;
}

void EventSystem::pointer_down(const std::vector<Scene*>& scenes, Vec2 screen, int id, Vec2 at) {
    GameObject* h = hit(scenes, screen, at);
    GameObject* target = h ? handler_of(h) : nullptr;
    // A miss is stored too, with a null target, which replaces any older press under this id and
    // makes the later drag and release do nothing.
    pointers_[id] = {target, at, at};
    if (!target) return;
    auto* rect = target->get_component<Rect>();
    UiElement el{target, rect, rect ? rect->canvas() : nullptr, {}};
    PointerEvent ev = event_at(&el, screen, at, {}, at);
    ev.pointer_id = id;
    if (auto* b = target->get_component<Button>(); b && b->interactable && b->enabled())
        b->pressed_ = true;
    for (auto* beh : target->get_components<Behaviour>())
        if (beh->is_active_and_enabled()) beh->on_pointer_down(ev);
}

void EventSystem::pointer_move(const std::vector<Scene*>&, Vec2 screen, int id, Vec2 at) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.target) return;
    GameObject* target = it->second.target;
    if (!target->active_in_hierarchy()) return;
    auto* rect = target->get_component<Rect>();
    UiElement el{target, rect, rect ? rect->canvas() : nullptr, {}};
    PointerEvent ev = event_at(&el, screen, at, at - it->second.last, it->second.first);
    ev.pointer_id = id;
    // Updated after the event is built, so each delta is the step since the previous event.
    it->second.last = at;
    for (auto* beh : target->get_components<Behaviour>())
        if (beh->is_active_and_enabled()) beh->on_pointer_drag(ev);
}

void EventSystem::pointer_up(const std::vector<Scene*>& scenes, Vec2 screen, int id, Vec2 at) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied and erased first, so no iterator into the map is held while hooks and click handlers
    // run.
    Pressed p = it->second;
    pointers_.erase(it);
    GameObject* target = p.target;
    if (!target || !target->active_in_hierarchy()) return;
    auto* rect = target->get_component<Rect>();
    UiElement el{target, rect, rect ? rect->canvas() : nullptr, {}};
    PointerEvent ev = event_at(&el, screen, at, at - p.last, p.first);
    ev.pointer_id = id;
    for (auto* beh : target->get_components<Behaviour>())
        if (beh->is_active_and_enabled()) beh->on_pointer_up(ev);
    auto* button = target->get_component<Button>();
    if (!button) return;
    // Read before it is cleared: the click test below needs the old state, and a release elsewhere
    // must lift the button as well.
    bool was_pressed = button->pressed_;
    button->pressed_ = false;
    // A click needs the release over the same button.
    GameObject* now = hit(scenes, screen, at);
    GameObject* now_target = now ? handler_of(now) : nullptr;
    if (was_pressed && now_target == target && button->interactable) {
        if (on_click) on_click(*button);
        button->click();
    }
}

}  // namespace cb
