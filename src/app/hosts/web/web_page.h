// What the game asks of the page around it (web/page.js): the address's options, the
// loading screen, messages and notices, the save's flush to IndexedDB, links, vibration and
// the QA title.
#pragma once

#include <optional>
#include <string>

namespace cb::web {

// What the page found before the game started.
struct PageStart {
    std::optional<std::string> script_name;  // ?script=NAME.cbs
    std::optional<std::string> script;       // its text, when it could be fetched
    std::string script_error;                // why it could not
    bool fresh = false;                      // &fresh=1
    bool trace = false;                      // &trace=1
    bool watch = false;                      // &watch=1: a script drawn frame by frame
    bool storage_refused = false;            // IndexedDB refused or failed at the load
};
PageStart page_start();

// The first frame is on the canvas: the loading screen goes.
void page_started();
// A full-page message in place of the game (no WebGL 2, a content error).
void show_message(const std::string& text);
void set_title(const std::string& title);
// Sets the title once the save's flushes have finished (the QA result comes last).
void set_title_after_flush(const std::string& title);

// Copies the save's directory to IndexedDB in the background (one flush at a time; one asked
// for during a flush follows it). A failure shows that progress cannot be saved.
void flush_save();

// Opens an http or https address in a new tab; anything else is refused.
bool open_in_new_tab(const std::string& url);
void vibrate(int milliseconds);
// The canvas's size in CSS pixels and the device pixel ratio.
void canvas_css_size(double& width, double& height);
double device_pixel_ratio();
// Sets the drawing buffer's size when it differs.
void set_canvas_size(int width, int height);

}  // namespace cb::web
