/*
 * Turns browser events into the game's per-frame input state. The callbacks only queue or
 * accumulate what arrives between frames. The host then calls begin_frame, passes on the pointer
 * events it wants through apply, and calls end_frame, which rebuilds keys, axes, touches and
 * gravity from what is held. Anything pressed and let go between two frames still shows up,
 * because presses are kept apart from held keys. The mouse is pointer 0 and fingers count from 1,
 * so both share one path.
 */
#include "app/hosts/web/web_input.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"

namespace cb {

namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr float kWheelNotch = 0.1f;
constexpr double kStandardGravity = 9.80665;

// The standard gamepad mapping's indices.
enum PadAxis { kLeftX = 0, kLeftY = 1 };
enum PadButton { kA = 0, kY = 3, kLeftTrigger = 6, kRightTrigger = 7, kStart = 9 };

struct Alias {
    const char* from;
    const char* name;
};
// Keys that also stand for another key, so WASD drives as the arrows do.
constexpr Alias kAliases[] = {{"w", "up"}, {"s", "down"}, {"a", "left"}, {"d", "right"}};

// Keys the page would otherwise act on (scrolling, a focused control).
bool page_would_use(const std::string& name) {
    return name == "up" || name == "down" || name == "left" || name == "right" || name == "space" ||
           name == "tab" || name == "backspace";
}

float clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}

EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list can include fingers that did not take part in this event; handling them would
        // repeat their last action.
        if (!t.isChanged) continue;
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                in.queue_pointer(WebPointerEvent::Kind::down, in.finger_id(t.identifier, true),
                                 t.targetX, t.targetY);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                // An id of 0 means the finger is not known, as when release_all forgot it while it
                // was still down. Its remaining moves and its release are then dropped.
                if (int id = in.finger_id(t.identifier, false))
                    in.queue_pointer(WebPointerEvent::Kind::move, id, t.targetX, t.targetY);
                break;
            default:  // end, cancel
                if (int id = in.finger_id(t.identifier, false)) {
                    // The release is queued before the id is freed, so a new finger that reuses
                    // the number has its press queued after it.
                    in.queue_pointer(WebPointerEvent::Kind::up, id, t.targetX, t.targetY);
                    in.release_finger(t.identifier);
                }
                break;
        }
    }
    return EM_TRUE;  // no scrolling, zooming or emulated mouse events
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& in = *static_cast<WebInput*>(self);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            // Only the main button acts as a pointer; the others are left to the page.
            if (e->button != 0) return EM_FALSE;
            in.queue_pointer(WebPointerEvent::Kind::down, 0, e->targetX, e->targetY);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            // Moves are queued with no button down as well; apply ignores them when pointer 0 is
            // not pressed.
            in.queue_pointer(WebPointerEvent::Kind::move, 0, e->targetX, e->targetY);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0) return EM_FALSE;
            in.queue_pointer(WebPointerEvent::Kind::up, 0, e->targetX, e->targetY);
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* self) {
    // Pixels (about 100 a notch), lines (about 3) or pages.
    double per_notch = e->deltaMode == DOM_DELTA_PIXEL  ? 100
                       : e->deltaMode == DOM_DELTA_LINE ? 3
                                                        : 1;
    // The browser's deltaY is positive downwards and the game's wheel is the reverse: 100 pixels
    // down give -100 / 100 * 0.1 = -0.1. Several events between frames can give fractions of a
    // notch.
    static_cast<WebInput*>(self)->wheel(-e->deltaY / per_notch * kWheelNotch);
    return EM_TRUE;
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    // Uses the code, which names the key's physical place, so WASD stays in the same spot on any
    // keyboard layout.
    std::string name = web_key_name(e->code);
    if (name.empty()) return EM_FALSE;
    static_cast<WebInput*>(self)->key(name, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat);
    // Keys other than those listed keep their browser action, such as reloading with F5, though
    // the game gets them too.
    return page_would_use(name) ? EM_TRUE : EM_FALSE;
}

EM_BOOL on_motion(int, const EmscriptenDeviceMotionEvent* e, void* self) {
    // Without this reading gravity_ stays unset, and end_frame makes up a tilt from the steering
    // instead.
    if (!(e->supportedFields &
          EMSCRIPTEN_DEVICE_MOTION_EVENT_SUPPORTS_ACCELERATION_INCLUDING_GRAVITY))
        return EM_FALSE;
    static_cast<WebInput*>(self)->motion(e->accelerationIncludingGravityX,
                                         e->accelerationIncludingGravityY,
                                         e->accelerationIncludingGravityZ);
    return EM_FALSE;
}

// The page's JavaScript, as written (clang-format would break its operators).
// clang-format off
EM_JS(int, screen_angle, (), {
    if (screen.orientation && typeof screen.orientation.angle === "number")
        return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
});

// Empty gamepad slots can be null and not every pad has an actuator, so both are tested. The empty
// catch keeps a refused effect from becoming an unhandled promise rejection.
EM_JS(void, js_rumble, (int ms, double strong, double weak), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
        var a = pads[i] && pads[i].vibrationActuator;
        if (a && a.playEffect)
            a.playEffect("dual-rumble",
                         {duration : ms, strongMagnitude : strong, weakMagnitude : weak})
                .catch(function(){});
    }
});
// clang-format on

}  // namespace

// Looks in the table first, then derives the regular families: KeyW gives w, Digit7 gives 7 and
// F11 gives f11. Any other code gives an empty name, which on_key takes as a key to ignore.
std::string web_key_name(const std::string& code) {
    static const std::map<std::string, std::string> named = {
        {"ArrowUp", "up"},
        {"ArrowDown", "down"},
        {"ArrowLeft", "left"},
        {"ArrowRight", "right"},
        {"Space", "space"},
        {"Escape", "escape"},
        {"Enter", "return"},
        {"NumpadEnter", "keypad enter"},
        {"Tab", "tab"},
        {"Backspace", "backspace"},
        {"ShiftLeft", "left shift"},
        {"ShiftRight", "right shift"},
        {"ControlLeft", "left ctrl"},
        {"ControlRight", "right ctrl"},
        {"AltLeft", "left alt"},
        {"AltRight", "right alt"},
        {"Delete", "delete"},
        {"Home", "home"},
        {"End", "end"},
        {"PageUp", "pageup"},
        {"PageDown", "pagedown"},
        {"Minus", "-"},
        {"Equal", "="},
        {"Comma", ","},
        {"Period", "."},
        {"Slash", "/"},
    };
    if (auto it = named.find(code); it != named.end()) return it->second;
    if (code.size() == 4 && code.rfind("Key", 0) == 0)
        return std::string(1, static_cast<char>(code[3] - 'A' + 'a'));
    if (code.size() == 6 && code.rfind("Digit", 0) == 0) return code.substr(5);
    if (code.size() >= 2 && code[0] == 'F' && std::all_of(code.begin() + 1, code.end(), ::isdigit))
        return "f" + code.substr(1);
    return "";
}

// The callbacks keep this as a plain pointer, so the object must stay at its address until the
// destructor has removed them.
WebInput::WebInput() {
    const char* canvas = "#canvas";
    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, on_touch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, on_touch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, on_touch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, on_touch);
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, on_mouse);
    // Moves and releases outside the canvas still belong to a press made on it.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_FALSE, on_mouse);
    emscripten_set_wheel_callback(canvas, this, EM_FALSE, on_wheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_key);
    emscripten_set_devicemotion_callback(this, EM_FALSE, on_motion);
}

WebInput::~WebInput() {
    // Removes every listener set through Emscripten's HTML5 API in the program, not just the ones
    // set here.
    emscripten_html5_remove_all_event_listeners();
}

// Converts CSS pixels from the top left into device pixels from the bottom left. With a scale of 2
// and a height of 1440, (100, 50) becomes (200, 1340).
void WebInput::queue_pointer(WebPointerEvent::Kind kind, int id, double css_x, double css_y) {
    // The mouse's page coordinates are relative to the canvas (it fills the page).
    Vec2 at{static_cast<float>(css_x) * scale_, height_ - static_cast<float>(css_y) * scale_};
    pointer_events_.push_back({kind, id, at});
}

int WebInput::finger_id(long browser_id, bool assign) {
    if (auto it = fingers_.find(browser_id); it != fingers_.end()) return it->second;
    if (!assign) return 0;
    // Takes the lowest free number, as browser identifiers need not be small or reused. With
    // fingers 1 and 2 down, lifting the first lets the next touch be 1 again. 0 is never assigned,
    // since it is the mouse and also the answer for an unknown finger.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& kv) { return kv.second == id; }))
        ++id;
    fingers_[browser_id] = id;
    return id;
}

void WebInput::release_finger(long browser_id) {
    fingers_.erase(browser_id);
}

void WebInput::key(const std::string& name, bool down, bool repeat) {
    if (down) {
        // Auto-repeat is not a new press, but it does mark the key as held. A key still down after
        // release_all therefore returns to held_ with its next repeat, without a second press.
        if (!repeat) {
            key_presses_.push_back(name);
            pending_pressed_.insert(name);
        }
        held_.insert(name);
    } else {
        key_releases_.push_back(name);
        held_.erase(name);
    }
}

void WebInput::motion(double x, double y, double z) {
    // The device reports the reaction to gravity in its own axes; the game wants gravity in
    // the screen's, as a phone's engine gives it.
    const double a = screen_angle() * M_PI / 180.0;
    double gx = -x / kStandardGravity, gy = -y / kStandardGravity, gz = -z / kStandardGravity;
    gravity_ =
        Vec3{static_cast<float>(gx * std::cos(a) - gy * std::sin(a)),
             static_cast<float>(gx * std::sin(a) + gy * std::cos(a)), static_cast<float>(gz)};
}

std::vector<WebPointerEvent> WebInput::take_pointer_events() {
    // The exchange leaves an empty queue behind, so each event is handed out once.
    return std::exchange(pointer_events_, {});
}

std::vector<std::string> WebInput::take_key_presses() {
    return std::exchange(key_presses_, {});
}

std::vector<std::string> WebInput::take_key_releases() {
    return std::exchange(key_releases_, {});
}

void WebInput::begin_frame() {
    // What came since the last frame counts in this one.
    wheel_ = std::exchange(pending_wheel_, 0.0f);
    pressed_ = std::exchange(pending_pressed_, {});
    // A delta covers one frame, so a pointer that does not move in this one must read zero.
    for (auto& [_, p] : pointers_) p.delta = {};
    pads_.clear();
    // The sample has to be taken before any pad's status is read. The list is already cleared, so
    // a failure counts as no pads rather than leaving old readings.
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    for (int i = 0, n = emscripten_get_num_gamepads(); i < n; ++i) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected)
            continue;
        pads_.push_back({std::vector<double>(g.axis, g.axis + g.numAxes),
                         std::vector<double>(g.analogButton, g.analogButton + g.numButtons)});
    }
}

void WebInput::apply(Runtime& rt, const WebPointerEvent& e) {
    switch (e.kind) {
        case WebPointerEvent::Kind::down:
            // A press starts with no delta, so a finger landing somewhere new does not look like a
            // jump.
            pointers_[e.id] = {e.at, {}};
            rt.pointer_down(e.id, e.at);
            break;
        case WebPointerEvent::Kind::move:
            if (auto it = pointers_.find(e.id); it != pointers_.end()) {
                // Adds up the moves of a frame: from x = 10, moves to 14 and then 17 leave a delta
                // of 7.
                it->second.delta = it->second.delta + (e.at - it->second.at);
                it->second.at = e.at;
                rt.pointer_move(e.id, e.at);
            }
            break;
        case WebPointerEvent::Kind::up:
            // A release counts only for a pointer that went down here. This drops mouse releases
            // whose press was elsewhere, and a second release after release_all.
            if (pointers_.erase(e.id)) rt.pointer_up(e.id, e.at);
            break;
    }
}

// Ends each press at its last known position. The finger map and the held keys are cleared too,
// because the page may never hear of a release that happens while it is away.
void WebInput::release_all(Runtime& rt) {
    for (auto& [id, p] : pointers_) rt.pointer_up(id, p.at);
    pointers_.clear();
    fingers_.clear();
    held_.clear();
}

// Of all pads, the one pushed furthest in either direction wins, so an idle pad does not mask one
// in use. The dead zone cuts without rescaling: 0.1 gives 0 while 0.2 stays 0.2.
float WebInput::gamepad_axis(int axis) const {
    float best = 0;
    for (const auto& p : pads_)
        if (axis < static_cast<int>(p.axes.size())) {
            float v = static_cast<float>(p.axes[static_cast<std::size_t>(axis)]);
            if (std::abs(v) > std::abs(best)) best = v;
        }
    return std::abs(best) < kStickDeadZone ? 0 : clamp1(best);
}

// The strongest reading of any pad, so triggers keep their analogue value; 0 when no pad has that
// button.
float WebInput::gamepad_button(int button) const {
    float best = 0;
    for (const auto& p : pads_)
        if (button < static_cast<int>(p.buttons.size()))
            best = std::max(best, static_cast<float>(p.buttons[static_cast<std::size_t>(button)]));
    return best;
}

void WebInput::end_frame(InputState& in) {
    // The maps are rebuilt each frame and hold only true entries, which is why held below can test
    // for presence alone.
    in.keys.clear();
    in.keys_pressed_this_frame.clear();
    for (const auto& k : held_) in.keys[k] = true;
    for (const auto& k : pressed_) in.keys_pressed_this_frame[k] = true;
    for (const auto& a : kAliases) {
        // The original name stays beside the alias: holding w sets both w and up.
        if (held_.count(a.from)) in.keys[a.name] = true;
        if (pressed_.count(a.from)) in.keys_pressed_this_frame[a.name] = true;
    }
    // Pad buttons past half travel count as held keys, without an entry in
    // keys_pressed_this_frame.
    if (gamepad_button(kStart) > 0.5f) in.keys["escape"] = true;
    if (gamepad_button(kY) > 0.5f) in.keys["h"] = true;
    if (gamepad_button(kA) > 0.5f) in.keys["space"] = true;

    // Reads the finished key map, so it must follow the aliases and pad buttons: w then drives as
    // up does.
    auto held = [&](const char* name) { return in.keys.count(name) ? 1.0f : 0.0f; };
    // The standard mapping's stick is positive downwards.
    float horizontal = clamp1(held("right") - held("left") + gamepad_axis(kLeftX));
    // Keys and stick add up before the clamp, so up with the stick half forward gives 1.5, cut to
    // 1, and opposite keys cancel out.
    float vertical = clamp1(held("up") - held("down") - gamepad_axis(kLeftY));
    in.axes["Horizontal"] = horizontal;
    in.axes["Vertical"] = vertical;
    // The larger of key and trigger is taken, not the sum, so the two together do not go beyond
    // full.
    in.axes["Throttle"] = std::max(held("up"), gamepad_button(kRightTrigger));
    in.axes["Brake"] = std::max(held("space"), gamepad_button(kLeftTrigger));
    in.axes["Mouse ScrollWheel"] = wheel_;

    in.touches.clear();
    // Pointers the host kept for the overlay were never applied, so they do not appear here. A
    // pressed mouse appears as touch 0.
    for (const auto& [id, p] : pointers_) in.touches.push_back({id, p.at, p.delta});
    in.accelerometer = true;
    // Until a motion reading arrives, steering stands in for tilting. Full right gives (0.5,
    // -0.866, 0), and the square root keeps the length at 1.
    in.gravity = gravity_
                     ? *gravity_
                     : Vec3{horizontal * 0.5f, -std::sqrt(1 - horizontal * horizontal * 0.25f), 0};
}

void WebInput::rumble(bool heavy, float strength) {
    // Scales both motors after limiting the strength to 0 to 1: a heavy pulse at 0.8 runs for 220
    // ms with magnitudes 0.6 and 0.4.
    const double s = std::clamp(static_cast<double>(strength), 0.0, 1.0);
    js_rumble(heavy ? 220 : 40, (heavy ? 0.75 : 0.125) * s, (heavy ? 0.5 : 0.375) * s);
}

}  // namespace cb
