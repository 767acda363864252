// The browser's input into the engine's, once a frame, as the desktop does it with SDL:
//
// - The mouse is pointer 0 (a left press, drag and release), shown as touch 0 while held.
// - Fingers are pointers 1, 2, ... and touches; two fingers pinch.
// - The wheel is the "Mouse ScrollWheel" axis for the frame (0.1 a notch).
// - Keys get the desktop's names ("up", "space", "h", "escape", "left shift"); W A S D also
//   count as the arrows. "Horizontal", "Vertical", "Throttle" and "Brake" come from the
//   arrows, space and the first gamepads (Gamepad API, standard mapping: left stick,
//   triggers, A brake, Y horn, Start as Esc).
// - Tilt: where the page gets device motion, gravity is the phone's, turned to the screen's
//   orientation; elsewhere it is emulated from the steering, as on the desktop.
//
// Events arrive between frames (the browser's callbacks) and are queued; the host takes
// them in pump(), giving the ad and consent overlay the first look at each press.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cb {

class InputState;
class Runtime;

struct WebPointerEvent {
    enum class Kind { down, move, up } kind;
    int id;   // 0 the mouse, 1... fingers
    Vec2 at;  // drawing pixels, origin bottom-left
};

class WebInput {
  public:
    // Registers the page's callbacks on the canvas and the window.
    WebInput();
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // Drawing pixels per CSS pixel and the drawing height, for the coordinates of what comes.
    void set_scale(float pixels_per_css, float height) {
        scale_ = pixels_per_css;
        height_ = height;
    }

    // The pointer events since the last call, in order.
    std::vector<WebPointerEvent> take_pointer_events();
    // Keys pressed (not repeats) since the last call, by name.
    std::vector<std::string> take_key_presses();
    std::vector<std::string> take_key_releases();

    // Before the frame's events: per-frame values start at 0.
    void begin_frame();
    // A pointer event the overlay did not take goes to the game.
    void apply(Runtime& rt, const WebPointerEvent& e);
    // After the events: keys, axes, touches and gravity into the input state.
    void end_frame(InputState& in);
    // Everything held goes up (the page went to the background).
    void release_all(Runtime& rt);
    // A pulse on the gamepads that can rumble.
    void rumble(bool heavy, float strength);

    // Called from the page's callbacks.
    void queue_pointer(WebPointerEvent::Kind kind, int id, double css_x, double css_y);
    int finger_id(long browser_id, bool assign);
    void release_finger(long browser_id);
    void key(const std::string& name, bool down, bool repeat);
    void wheel(double notches) { pending_wheel_ += static_cast<float>(notches); }
    void motion(double x, double y, double z);

  private:
    struct Pointer {
        Vec2 at;
        Vec2 delta;
    };
    float gamepad_axis(int axis) const;
    float gamepad_button(int button) const;

    float scale_ = 1;
    float height_ = 720;
    std::vector<WebPointerEvent> pointer_events_;
    std::vector<std::string> key_presses_, key_releases_;
    std::map<int, Pointer> pointers_;
    std::map<long, int> fingers_;
    std::set<std::string> held_;
    std::set<std::string> pressed_, pending_pressed_;
    float wheel_ = 0, pending_wheel_ = 0;
    std::optional<Vec3> gravity_;  // from the device's motion, in screen axes
    struct Pad {
        std::vector<double> axes;
        std::vector<double> buttons;
    };
    std::vector<Pad> pads_;
};

// The desktop's name of a key from KeyboardEvent.code ("ArrowUp" -> "up", "KeyH" -> "h").
std::string web_key_name(const std::string& code);

}  // namespace cb
