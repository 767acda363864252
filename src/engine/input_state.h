// The engine's input service: what the front-end read from the player's machine this frame
// (touches, axes, keys, tilt, screen size), for game code to read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace cb {

class InputState final : public Input {
  public:
    int touch_count() const override { return static_cast<int>(touches.size()); }
    Touch touch(int i) const override { return touches.at(static_cast<std::size_t>(i)); }
    float axis(std::string_view name) const override;
    bool key(std::string_view name) const override;
    bool key_down(std::string_view name) const override;
    bool has_accelerometer() const override { return accelerometer; }
    Vec3 acceleration() const override { return gravity; }
    Vec2 screen_size() const override { return screen; }

    // Set by the front-end each frame.
    std::vector<Touch> touches;
    std::map<std::string, float, std::less<>> axes;
    std::map<std::string, bool, std::less<>> keys;
    std::map<std::string, bool, std::less<>> keys_pressed_this_frame;
    bool accelerometer = false;
    Vec3 gravity{0, -1, 0};
    Vec2 screen{1280, 720};
};

}  // namespace cb
