// The window's events, one at a time, as the desktop host routes them: window focus and
// minimising, F11 (full screen), Esc (the overlay first, then the way back of
// content/controls.json), presses the ad and consent overlay takes, and everything else to
// the game's input (DesktopInput). Keys press no controls here: the game's own key bindings
// (the horn's "h") see them through the input, so a key press acts once.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "app/core/controls.h"

namespace cb {

class DesktopInput;
class DesktopOverlay;
class DesktopWindow;
class Runtime;

class DesktopEvents {
  public:
    explicit DesktopEvents(Controls controls) : controls_(std::move(controls)) {}
    // False for the window's close.
    bool handle(const SDL_Event& e, Runtime& rt, DesktopOverlay& overlay, DesktopInput& input,
                DesktopWindow& window);
    bool focused() const { return focused_; }
    bool minimized() const { return minimized_; }
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
    bool focused_ = true, minimized_ = false;
    std::vector<SDL_FingerID> overlay_fingers_;
    bool overlay_mouse_ = false;
};

}  // namespace cb
