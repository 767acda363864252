// The desktop front-end: the game in an SDL window with OpenGL drawing, SDL_mixer sound and
// mouse, touch, keyboard and controller input.
//
// One frame of run_desktop(): SDL events (window focus, keys, pointers; the ad and consent
// overlay takes presses first), App::frame() with the real frame time, sound follows the
// sources, the renderer draws the scenes and the overlay, the buffers swap, and the frame
// cap the game set (Device::set_frame_rate_cap; the start screen asks for 120) holds the
// loop back. Losing focus or being minimised is the app going to the background
// (Runtime::set_paused(true)); coming back resumes it. The consent form waits for the
// player's answer in the dialog.
//
// run_screenshot() is the same drawing on the headless front-end's fixed clock: the script
// (or 10 s of play) runs frame by frame, and the last frame is drawn offscreen, overlay
// included, and written as a PNG.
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
