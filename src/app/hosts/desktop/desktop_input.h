// Mouse, touch, keyboard and game controllers into the engine's input, once a frame.
//
// - The mouse is pointer 0: a left press, drag and release go to the event system (UI) and
//   show as touch 0 while held, as one finger would on a phone.
// - Fingers (SDL finger events) are pointers 1, 2, ... and touches; two fingers pinch.
// - The wheel is the "Mouse ScrollWheel" axis for the frame (0.1 a notch).
// - Keys are named as SDL names them, in lower case ("up", "space", "h", "escape"); the key
//   aliases of content/controls.json (W A S D as the arrows) count as their keys, and its
//   controller buttons hold keys. "Horizontal" and "Vertical" come from the arrows and the
//   left stick, "Throttle" from up and the right trigger, "Brake" from space and the left
//   trigger.
// - Controllers are opened when plugged in and closed when pulled out; they rumble for the
//   game's haptic pulses.
// - The accelerometer is emulated: steering tilts gravity, for the tilt control scheme.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/controls.h"
#include "platform/math.h"

namespace cb {

class DesktopWindow;
class InputState;
class Runtime;

class DesktopInput {
  public:
    // Throws ContentError for a controller button SDL does not know.
    explicit DesktopInput(const Controls& controls);
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // Before the frame's events: per-frame values (key presses, wheel, deltas) start at 0.
    void begin_frame(InputState& in);
    // One event. Pointer events go to the runtime's queue; `window` maps coordinates.
    void handle(const SDL_Event& e, Runtime& rt, const DesktopWindow& window);
    // After the events: keys, axes and touches into the input state.
    void end_frame(InputState& in);
    // A pointer press that something else (an overlay) took: it is not the game's.
    bool pointer_held(int id) const { return pointers_.count(id) != 0; }
    int controllers() const { return static_cast<int>(controllers_.size()); }
    // Releases every held pointer (focus lost): the game sees them go up.
    void release_all(Runtime& rt);
    // A pulse on every controller that can rumble: a heavy impact is long and strong, a
    // selection a short tick.
    void rumble(bool heavy, float strength);

  private:
    struct Pointer {
        Vec2 at;
        Vec2 delta;
    };
    void press(Runtime& rt, int id, Vec2 at);
    void move(Runtime& rt, int id, Vec2 at);
    void release(Runtime& rt, int id, Vec2 at);
    float controller_axis(SDL_GameControllerAxis axis) const;

    std::map<int, Pointer> pointers_;
    std::map<SDL_FingerID, int> fingers_;
    std::set<SDL_Scancode> held_;
    std::set<SDL_Scancode> pressed_;
    float wheel_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::map<std::string, std::string> key_aliases_;
    std::vector<std::pair<SDL_GameControllerButton, std::string>> button_keys_;
};

// The engine's name of a key: SDL's name in lower case ("left shift", "f11").
std::string key_name(SDL_Scancode code);

}  // namespace cb
