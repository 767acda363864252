// How a desktop's keys and controllers reach the game, from content/controls.json:
//   "back": the handlers Esc (a phone's back button) taps, the first with an active,
//           interactable button: in a level the pause panel's resume, else the pause button;
//           in the menu the way back from the panel shown, from the main panel the exit
//           question;
//   "key_aliases": keys that also count as another key (W A S D as the arrows);
//   "controller_buttons": controller buttons (SDL's names: "start", "a", "y") that hold a
//           key ("escape", "space", "h").
// The game's own key bindings (the horn's "h") are in its scenes; nothing here presses a
// control, so one key press acts once.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cb {

struct Controls {
    std::vector<std::string> back;
    std::map<std::string, std::string> key_aliases;
    std::map<std::string, std::string> controller_buttons;
};

// Throws ContentError naming the file and what is wrong.
Controls read_controls(const std::filesystem::path& file);

class Runtime;
// Esc, a phone's back button: taps the first active, interactable button bound to one of the
// `back` handlers, through the event system (whatever lies over it takes the tap).
void go_back(Runtime& rt, const Controls& controls);

}  // namespace cb
