// Device input that behaviours read directly (pointer presses on UI go through the event
// system instead): touches, named axes, keys, the accelerometer.
#pragma once

#include <string_view>

#include "platform/math.h"

namespace cb {

struct Touch {
    int id = 0;
    Vec2 position;        // screen pixels, origin bottom-left
    Vec2 delta_position;  // movement since the last frame
};

class Input {
  public:
    virtual ~Input() = default;
    virtual int touch_count() const = 0;
    virtual Touch touch(int index) const = 0;
    // "Mouse ScrollWheel", "Horizontal", "Vertical", "Throttle", "Brake"; 0 when idle.
    virtual float axis(std::string_view name) const = 0;
    // Named keys: "up", "down", "left", "right", "space", "h", "escape", ...
    virtual bool key(std::string_view name) const = 0;
    virtual bool key_down(std::string_view name) const = 0;
    // Gravity in device axes when the device has an accelerometer; the desktop emulates it.
    virtual bool has_accelerometer() const = 0;
    virtual Vec3 acceleration() const = 0;
    virtual Vec2 screen_size() const = 0;
};

}  // namespace cb
