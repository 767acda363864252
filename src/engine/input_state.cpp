/*
 * Looks inputs up by name; one that the front-end has not set reads as 0 or as not pressed, and is
 * not added to the map.
 */
#include "engine/input_state.h"

namespace cb {

float InputState::axis(std::string_view name) const {
    auto it = axes.find(name);
    return it == axes.end() ? 0.0f : it->second;
}
bool InputState::key(std::string_view name) const {
    auto it = keys.find(name);
    return it != keys.end() && it->second;
}
bool InputState::key_down(std::string_view name) const {
    auto it = keys_pressed_this_frame.find(name);
    return it != keys_pressed_this_frame.end() && it->second;
}

}  // namespace cb
