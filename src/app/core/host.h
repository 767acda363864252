// A way of running the game: a host hands the one frame loop (Loop, loop.h) a clock, an input
// pump, an optional presenter and the platform's outputs. The hosts are the headless script
// run and the autopilot (hosts/headless), the desktop window and the screenshot run
// (hosts/desktop); a new front-end is a new host, never a copy of the loop.
//
// How a host plugs in:
//   1. Derive from Host; give frame_seconds() (1.0 / fps for a fixed step, the time since the
//      last frame for real time) and pump().
//   2. Make a Loop over it: `Loop loop(host, prepare_app_paths(options));` and set
//      loop.environment() (consent mode, banner width, ...) before the first step.
//   3. Call loop.step() once a frame: native hosts through loop.run() (a `while` that calls
//      between_frames() after each step, where a window holds to its frame cap), a browser
//      from its animation-frame callback. A step launches the app if it has not been, pumps
//      input, runs one frame and presents. It never blocks, sleeps or runs a second frame:
//      work that needs frames (script commands) is a Task resumed by the pump (task.h).
//   4. step() returns false when pump() said stop, or on a content error (loop.error(),
//      exit status 2); the app is still there for a last look (a screenshot) until
//      loop.close() or the Loop goes.
// Everything is called on the thread that calls step().
#pragma once

#include <string>

#include "platform/haptics.h"

namespace cb {

class App;
class Loop;

class Host {
  public:
    enum class Next { frame, stop };
    virtual ~Host() = default;

    // The clock: the real seconds the coming frame covers.
    virtual double frame_seconds() = 0;
    // The input pump, before each frame: events, a script's next commands or the autopilot
    // into the app (loop.app(), null once the app has quit). `stop` ends the run.
    virtual Next pump(Loop& loop) = 0;
    // The presenter, after each frame (nothing headless; a window draws and swaps).
    virtual void present(Loop&) {}
    // Only in Loop::run(), after each step: where a native window waits for its frame cap.
    virtual void between_frames(Loop&) {}

    // A new app has been made (the launch, a script's restart), before its first frame.
    virtual void app_started(App&) {}
    // The app has loaded a scene during the frame just run (drawing caches go stale).
    virtual void scene_loaded(App&) {}

    // Platform outputs. A trace line (scene loads, presses, service calls, errors), stamped.
    virtual void trace(const std::string&) {}
    // Each line of the game's error log (the save, content, the services), unstamped: hosts
    // write it to stderr whether or not they trace.
    virtual void error(const std::string&) {}
    // A web address the game opens (already checked safe by the engine).
    virtual void open_url(const std::string&) {}
    // A vibration pulse (a phone's motor, a controller's rumble).
    virtual void haptic(HapticPulse, float /*strength*/) {}
};

}  // namespace cb
