// The desktop front-end: the game in an SDL window with OpenGL drawing, OpenAL sound and
// mouse, touch, keyboard and controller input.
//
// run_desktop() is the window's host of the one loop (app/core/host.h): its input pump is the
// window's events (DesktopEvents: focus, keys, the ad and consent overlay first, Esc's way
// back from content/controls.json) and the autopilot when asked for; its clock real time;
// its presenter sound, the renderer with the overlay and the swap; between frames it holds
// to the frame cap the game set (Device::set_frame_rate_cap; the start screen asks for 120).
// Losing focus or being minimised is the app going to the background; coming back resumes
// it. The consent form waits for the player's answer in the dialog.
//
// run_screenshot() is the headless script host with an offscreen presenter: the script (or
// 10 s of play) runs on the fixed clock, and the last frame is drawn, overlay included, and
// written as a PNG.
#pragma once

#include <iosfwd>
#include <vector>

#include "app/core/command_line.h"
#include "app/script/script.h"

namespace cb {

int run_desktop(const Options& options, std::ostream& out, std::ostream& err);
// `script` may be null: then the game runs for 10 seconds.
int run_screenshot(const Options& options, const std::vector<ScriptCommand>* script,
                   std::ostream& out, std::ostream& err);

// Raises glibc's heap trim and mmap thresholds, so memory freed every frame (Mesa's
// software renderer allocates its per-frame buffers afresh) stays in the heap instead of
// going back to the system and being faulted in again, which costs most of a frame.
void keep_freed_memory();
// One glibc heap for every thread, set before any thread starts. With the scenes read ahead on
// a worker in a heap of its own, the level's objects built afterwards lay scattered, and the
// renderer's walk over them each frame took 2-3 ms more of the main thread (render benchmark,
// three runs each way).
void one_heap_for_all_threads();

}  // namespace cb
