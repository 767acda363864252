#include "app/core/controls.h"

#include "engine/content_error.h"
#include "engine/json_fields.h"

namespace cb {

namespace {

using content::Json;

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

}  // namespace

Controls read_controls(const std::filesystem::path& file) {
    const std::string label = file.string();
    Json j = content::parse_json(content::read_text_file(file, label), label);
    if (!j.is_object()) throw ContentError(label + ": " + content::wrong_type("an object", j));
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

}  // namespace cb
