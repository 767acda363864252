// On-screen UI: objects with a screen rectangle (Rect) under a Canvas of a reference
// resolution. Canvas units have their origin at the bottom left; the canvas is scaled to the
// screen by its reference resolution. Images, labels and buttons sit on rect objects.
//
// Pointer press, drag and release go through one event system: it hit-tests the top-most
// active element that takes presses (an image with raycast_target, or a button) and sends
// the events to it; a hit on an element without a button or pointer hooks goes nowhere, so
// an image over a button takes its press. Later siblings are drawn and hit over earlier ones;
// canvases with a higher sort order over lower ones. A button's click runs on release over it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"

namespace cb {

class Behaviour;

struct PointerEvent {
    int pointer_id = 0;
    Vec2 position;         // canvas units of the element's canvas
    Vec2 screen_position;  // screen pixels, origin bottom-left
    Vec2 delta;            // movement since the last event, canvas units
    Vec2 press_position;
};

class Canvas final : public Component {
  public:
    static constexpr const char* kTypeName = "Canvas";
    Vec2 reference_resolution{1280, 720};
    float match_width_or_height = 0.5f;  // 0 scales by width, 1 by height
    // The smallest canvas in its own units (0: no minimum): on a narrow screen the canvas
    // keeps this width (or height) and the scale gives way, so a layout made for it fits.
    Vec2 min_size{};
    int sort_order = 0;
    void fields(FieldVisitor& v) override;
    // Screen pixels per canvas unit for a screen of the given size.
    float scale_factor(Vec2 screen) const;
    // The canvas size in its own units for a screen of the given size.
    Vec2 size(Vec2 screen) const;
};

struct Rect2 {
    Vec2 min, max;
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// A rectangle placed relative to its parent's: anchors are fractions of the parent rect;
// with equal anchors `size` is the size, otherwise it is added to the anchored span. The
// object's local scale (x, y) scales the rect about its pivot, and everything in it.
class Rect final : public Component {
  public:
    static constexpr const char* kTypeName = "Rect";
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{};  // of the pivot from the anchor point
    Vec2 size{100, 100};
    float rotation = 0;  // degrees, about the pivot (drawn; hit-testing ignores it)
    void fields(FieldVisitor& v) override;
    // In canvas units, for a canvas of the given size.
    Rect2 canvas_rect(Vec2 canvas_size) const;
    Canvas* canvas() const;

  private:
    // The rect and the scale that its children's sizes and offsets are multiplied by.
    Rect2 placed(Vec2 canvas_size, Vec2& scale) const;
};

class Image final : public Component {
  public:
    static constexpr const char* kTypeName = "Image";
    Sprite* sprite = nullptr;
    Color color{1, 1, 1, 1};
    bool raycast_target = true;
    void fields(FieldVisitor& v) override;
};

class Label final : public Component {
  public:
    static constexpr const char* kTypeName = "Label";
    std::string text;
    float font_size = 32;
    Color color{1, 1, 1, 1};
    std::string align = "center";  // "left", "center", "right"
    void fields(FieldVisitor& v) override;
};

class Button final : public Component {
  public:
    static constexpr const char* kTypeName = "Button";
    bool interactable = true;
    Color normal_color{1, 1, 1, 1};
    Color pressed_color{0.75f, 0.75f, 0.75f, 1};
    Color disabled_color{0.6f, 0.6f, 0.6f, 0.5f};
    // Handlers run on click, each written "behaviour.handler" and bound at load to the handler
    // of that behaviour type on the object at `target` (a scene path).
    struct Binding {
        GameObject* target = nullptr;
        std::string handler;  // "mainmanu.maintocar"
        std::function<void()> call;
    };
    std::vector<Binding> on_click;
    bool pressed() const { return pressed_; }
    void click();  // runs the bindings when interactable
    void fields(FieldVisitor& v) override;

  private:
    friend class EventSystem;
    bool pressed_ = false;
};

}  // namespace cb
