// The one way pointer input reaches the UI. Every press, drag and release is hit-tested
// against the active UI elements of the running scenes; the top-most element that takes
// presses (an image with raycast_target, or a button) gets it. The event then goes to that
// element or the nearest parent with a button or behaviour; behaviours there get the
// pointer hooks, a button is pressed, and releasing over the pressed button clicks it.
// Events are handled in step 1 of the frame (Runtime queues them).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace cb {

class Scene;

struct UiElement {
    GameObject* object;
    Rect* rect;
    Canvas* canvas;
    Rect2 screen;  // in screen pixels, origin bottom-left
};

class EventSystem {
  public:
    // The elements that take presses, bottom-most first, for a screen of the given size.
    static std::vector<UiElement> hit_targets(const std::vector<Scene*>& scenes, Vec2 screen);
    // The screen rectangle of a rect object, in pixels.
    static Rect2 screen_rect(const Rect& rect, Vec2 screen);

    void pointer_down(const std::vector<Scene*>& scenes, Vec2 screen, int id, Vec2 at);
    void pointer_move(const std::vector<Scene*>& scenes, Vec2 screen, int id, Vec2 at);
    void pointer_up(const std::vector<Scene*>& scenes, Vec2 screen, int id, Vec2 at);
    // Forgets pointers whose targets are gone (scene loads).
    void reset() { pointers_.clear(); }

    // Called with the button and its handler names on every click.
    std::function<void(Button&)> on_click;

  private:
    struct Pressed {
        GameObject* target = nullptr;
        Vec2 last;
        Vec2 first;
    };
    GameObject* hit(const std::vector<Scene*>& scenes, Vec2 screen, Vec2 at) const;
    std::map<int, Pressed> pointers_;
};

}  // namespace cb
