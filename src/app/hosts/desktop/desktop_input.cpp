/*
 * Gathers SDL events into held keys, pressed keys, pointers and wheel movement, and turns them
 * once a frame into the InputState the game reads. The order is begin_frame, then handle for each
 * event, then end_frame. Pointer presses, moves and releases also go straight to the runtime as
 * they come in. Controllers are opened and closed by events, but their sticks and buttons are read
 * only in end_frame.
 */
#include "app/hosts/desktop/desktop_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/hosts/desktop/desktop_window.h"
#include "engine/content_error.h"
#include "engine/runtime.h"

namespace cb {

namespace {

constexpr float kStickDeadZone = 0.15f;
// Three notches in one frame give 0.3.
constexpr float kWheelNotch = 0.1f;

float clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

// Uses the name under the current keyboard layout and falls back to the key's position if the
// layout has none. Lower case makes "Space" match "space"; the cast is needed because tolower is
// undefined for negative values.
std::string key_name(SDL_Scancode code) {
    std::string n = SDL_GetKeyName(SDL_GetKeyFromScancode(code));
    if (n.empty()) n = SDL_GetScancodeName(code);
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

DesktopInput::DesktopInput(const Controls& controls) : key_aliases_(controls.key_aliases) {
    // Names are checked before the controller subsystem starts: a throw here skips the destructor,
    // so there must be nothing to shut down yet.
    for (const auto& [name, key] : controls.controller_buttons) {
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b == SDL_CONTROLLER_BUTTON_INVALID)
            throw ContentError("controls.json: controller_buttons: no controller button \"" + name +
                               "\"");
        button_keys_.emplace_back(b, key);
    }
    // Without the subsystem the game goes on with keyboard, mouse and touch.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // Controllers already plugged in arrive as "added" events too.
}

DesktopInput::~DesktopInput() {
    // The controllers are closed while their subsystem is still running.
    for (auto& [_, c] : controllers_) SDL_GameControllerClose(c);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Drops only what belongs to one frame. Held keys and pointers that are down carry over.
void DesktopInput::begin_frame(InputState&) {
    pressed_.clear();
    wheel_ = 0;
    for (auto& [_, p] : pointers_) p.delta = {};
}

void DesktopInput::press(Runtime& rt, int id, Vec2 at) {
    pointers_[id] = {at, {}};
    rt.pointer_down(id, at);
}

// Movement counts only for a pointer that is down, so a hovering mouse does nothing. The steps add
// up: from 10 to 14 and then to 20 in one frame gives a delta of 10.
void DesktopInput::move(Runtime& rt, int id, Vec2 at) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    it->second.delta = it->second.delta + (at - it->second.at);
    it->second.at = at;
    rt.pointer_move(id, at);
}

// An unknown id is ignored, for example the late release of a pointer that release_all has already
// let go.
void DesktopInput::release(Runtime& rt, int id, Vec2 at) {
    if (pointers_.erase(id)) rt.pointer_up(id, at);
}

// Each pointer is released where it was last seen. Clearing fingers_ makes later events of those
// fingers have no effect until they touch again.
void DesktopInput::release_all(Runtime& rt) {
    for (auto& [id, p] : pointers_) rt.pointer_up(id, p.at);
    pointers_.clear();
    fingers_.clear();
    held_.clear();
}

void DesktopInput::handle(const SDL_Event& e, Runtime& rt, const DesktopWindow& window) {
    auto pixels = [&](float x, float y) {
        Vec2 p;
        window.to_pixels(x, y, p.x, p.y);
        return p;
    };
    auto finger_at = [&](float nx, float ny) {
        return Vec2{nx * static_cast<float>(window.width()),
                    (1 - ny) * static_cast<float>(window.height())};
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // The mouse is pointer 0 and fingers count from 1, so the two cannot clash.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                press(rt, 0,
                      pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                move(rt, 0, pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                release(rt, 0,
                        pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports the opposite sign, which is undone here. Events add up
            // within the frame.
            wheel_ += (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY
                                                                   : e.wheel.preciseY) *
                      kWheelNotch;
            break;
        case SDL_FINGERDOWN: {
            // Takes the lowest free number: with fingers 1 and 2 down, lifting the first lets the
            // next touch be 1 again.
            int id = 1;
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const auto& kv) { return kv.second == id; }))
                ++id;
            fingers_[e.tfinger.fingerId] = id;
            press(rt, id, finger_at(e.tfinger.x, e.tfinger.y));
            break;
        }
        case SDL_FINGERMOTION:
            if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end())
                move(rt, it->second, finger_at(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (auto it = fingers_.find(e.tfinger.fingerId); it != fingers_.end()) {
                release(rt, it->second, finger_at(e.tfinger.x, e.tfinger.y));
                fingers_.erase(it);
            }
            break;
        case SDL_KEYDOWN:
            // Key-up does not remove the key from pressed_, so a tap that begins and ends within
            // one frame is still seen.
            if (!e.key.repeat) pressed_.insert(e.key.keysym.scancode);
            held_.insert(e.key.keysym.scancode);
            break;
        case SDL_KEYUP:
            held_.erase(e.key.keysym.scancode);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // In this event `which` is a device index; in the removed event it is an instance id.
            // The map is therefore keyed by the instance id asked for below.
            if (SDL_IsGameController(e.cdevice.which))
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                    // SDL counts opens, so a controller that is already known is closed once to
                    // give back the extra one.
                    if (controllers_.count(id))
                        SDL_GameControllerClose(c);
                    else
                        controllers_[id] = c;
                }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            break;
        default:
            break;
    }
}

// With several controllers the one pushed furthest wins. Below the dead zone the result is 0,
// above it the value is not rescaled: 0.14 gives 0 and 0.16 stays 0.16. The clamp is for -32768,
// which divides to slightly less than -1.
float DesktopInput::controller_axis(SDL_GameControllerAxis axis) const {
    float best = 0;
    for (const auto& [_, c] : controllers_) {
        float v = static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f;
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return std::abs(best) < kStickDeadZone ? 0 : clamp1(best);
}

void DesktopInput::end_frame(InputState& in) {
    auto button = [&](SDL_GameControllerButton b) {
        return std::any_of(controllers_.begin(), controllers_.end(), [&](const auto& kv) {
            return SDL_GameControllerGetButton(kv.second, b) != 0;
        });
    };
    in.keys.clear();
    in.keys_pressed_this_frame.clear();
    // An aliased key is entered under both names, so bindings to either one work.
    auto set = [&](std::map<std::string, bool, std::less<>>& keys, SDL_Scancode s) {
        std::string name = key_name(s);
        if (auto it = key_aliases_.find(name); it != key_aliases_.end()) keys[it->second] = true;
        keys[std::move(name)] = true;
    };
    for (SDL_Scancode s : held_) set(in.keys, s);
    for (SDL_Scancode s : pressed_) set(in.keys_pressed_this_frame, s);
    // Controller buttons count as held keys only; they are not added to the keys pressed this
    // frame.
    for (const auto& [b, key] : button_keys_)
        if (button(b)) in.keys[key] = true;

    // Reads the finished key map, so aliases and controller buttons drive the axes as well.
    auto held = [&](const char* name) { return in.keys.count(name) ? 1.0f : 0.0f; };
    // Left and right together cancel out; a key and a full stick add up to 2 and are cut to 1.
    float horizontal =
        clamp1(held("right") - held("left") + controller_axis(SDL_CONTROLLER_AXIS_LEFTX));
    // SDL's stick gives positive values downwards, hence the minus.
    float vertical = clamp1(held("up") - held("down") - controller_axis(SDL_CONTROLLER_AXIS_LEFTY));
    in.axes["Horizontal"] = horizontal;
    in.axes["Vertical"] = vertical;
    // The larger of key and trigger counts, so the two do not add up.
    in.axes["Throttle"] =
        std::max(held("up"), std::max(0.0f, controller_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    in.axes["Brake"] =
        std::max(held("space"), std::max(0.0f, controller_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
    in.axes["Mouse ScrollWheel"] = wheel_;

    in.touches.clear();
    // The mouse appears among the touches too, as id 0.
    for (const auto& [id, p] : pointers_) in.touches.push_back({id, p.at, p.delta});
    in.accelerometer = true;
    // Imitates a tilted device with a vector of length 1: full right gives x 0.5 and y about
    // -0.866. The root stays real because horizontal lies between -1 and 1.
    in.gravity = Vec3{horizontal * 0.5f, -std::sqrt(1 - horizontal * horizontal * 0.25f), 0};
}

// Clamping the strength keeps both motor values within 16 bits: heavy at 0.5 gives 24576 for the
// low motor. A heavy pulse lasts 220 ms, a light one 40 ms.
void DesktopInput::rumble(bool heavy, float strength) {
    const float s = std::clamp(strength, 0.0f, 1.0f);
    const auto low = static_cast<Uint16>((heavy ? 0xC000 : 0x2000) * s);
    const auto high = static_cast<Uint16>((heavy ? 0x8000 : 0x6000) * s);
    for (auto& [_, c] : controllers_) SDL_GameControllerRumble(c, low, high, heavy ? 220 : 40);
}

}  // namespace cb
