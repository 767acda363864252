/*
 * Loads the key and controller settings from a JSON file and carries out the back action by
 * tapping a button on screen. Loading is strict: an unexpected entry or a value of the wrong kind
 * throws ContentError with the file's name in front. Going back treats the loaded handler list as
 * a priority order, looks through the live scenes for a usable button, and sends the tap through
 * the runtime's pointer input.
 */
#include "app/core/controls.h"

#include "engine/content_error.h"
#include "engine/json_fields.h"
#include "engine/runtime.h"
#include "platform/ui.h"

namespace cb {

namespace {

using content::Json;

// A missing entry gives an empty map, so both tables are optional. Empty key names are refused
// along with values that are not strings.
std::map<std::string, std::string> read_names(const Json& j, const std::string& key,
                                              const std::string& label) {
    std::map<std::string, std::string> out;
    if (!j.contains(key)) return out;
    const Json& m = j[key];
    if (!m.is_object())
        throw ContentError(label + ": " + key + ": " + content::wrong_type("an object", m));
    for (const auto& [from, to] : m.items()) {
        if (!to.is_string() || to.get<std::string>().empty())
            throw ContentError(label + ": " + key + ": " + from + ": " +
                               content::wrong_type("a key name", to));
        out[from] = to.get<std::string>();
    }
    return out;
}

// The pointer id of the taps the window makes for keys; the mouse is 0, fingers 1 and up.
constexpr int kKeyPointer = 90;

Button* find_button(Runtime& rt, std::string_view handler) {
    for (Scene* s : rt.live_scenes())
        for (const auto& o : s->objects()) {
            if (!o->active_in_hierarchy()) continue;
            auto* b = o->get_component<Button>();
            // The Rect is required here because go_back dereferences it without a check to find
            // where to tap.
            if (!b || !b->enabled() || !b->interactable || !o->get_component<Rect>()) continue;
            for (const auto& binding : b->on_click)
                if (binding.handler == handler) return b;
        }
    return nullptr;
}

}  // namespace

Controls read_controls(const std::filesystem::path& file) {
    const std::string label = file.string();
    Json j = content::parse_json(content::read_text_file(file, label), label);
    if (!j.is_object()) throw ContentError(label + ": " + content::wrong_type("an object", j));
    // A misspelt entry such as "key_alias" stops the load instead of being silently ignored.
    for (const auto& [key, _] : j.items())
        if (key != "back" && key != "key_aliases" && key != "controller_buttons")
            throw ContentError(label + ": unknown entry \"" + key +
                               "\" (back, key_aliases, controller_buttons)");
    Controls c;
    if (j.contains("back")) {
        const Json& back = j["back"];
        if (!back.is_array())
            throw ContentError(label +
                               ": back: " + content::wrong_type("a list of handlers", back));
        for (const Json& h : back) {
            // Beyond being a string, only the dot is checked; a handler that no button is bound to
            // passes, and go_back moves on to the next one.
            if (!h.is_string() || h.get<std::string>().find('.') == std::string::npos)
                throw ContentError(
                    label + ": back: " + content::wrong_type("a handler \"behaviour.handler\"", h));
            c.back.push_back(h.get<std::string>());
        }
    }
    c.key_aliases = read_names(j, "key_aliases", label);
    c.controller_buttons = read_names(j, "controller_buttons", label);
    return c;
}

void go_back(Runtime& rt, const Controls& controls) {
    // List order beats scene order: the first handler is looked for in all live scenes before the
    // second is tried. One call taps at most one button, and does nothing when none matches.
    for (const auto& handler : controls.back)
        if (Button* b = find_button(rt, handler)) {
            // A tap at the button's centre, through the event system, so whatever lies over
            // it takes it.
            Vec2 at = EventSystem::screen_rect(*b->game_object().get_component<Rect>(),
                                               rt.input_state().screen)
                          .center();
            rt.pointer_down(kKeyPointer, at);
            rt.pointer_up(kKeyPointer, at);
            return;
        }
}

}  // namespace cb
