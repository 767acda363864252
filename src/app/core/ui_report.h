// What a player sees and can tap on the screen as it stands, for layout checks (QA's and
// the tests'): one entry per shown element of the live scenes' canvases, the banners, a
// full-screen ad and the consent form, as a JSON array of
//   {"path": "Canvas/...", "kind": "button"|"image"|"label"|"banner"|"minimap",
//    "rect": [x, y, w, h], "interactable": true|false}
// with rectangles in screen pixels, origin top-left, after the canvas's scaling (the ones
// the event system hit-tests). An element lying wholly under a panel, dim or overlay that
// takes the taps is left out: the event system would never reach it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace cb {

class App;

struct UiReportEntry {
    std::string path;
    std::string kind;
    Rect2 rect;  // screen pixels, origin bottom-left (written top-left)
    bool interactable = false;
};

std::vector<UiReportEntry> ui_report(App& app, Vec2 screen);
std::string ui_report_json(const std::vector<UiReportEntry>& entries, Vec2 screen);
// Writes the report of the screen as it stands; false with `error` set when it cannot.
bool write_ui_report(App& app, Vec2 screen, const std::filesystem::path& file, std::string& error);

}  // namespace cb
