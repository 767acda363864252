/*
 * Defines the script language as two tables, one of commands and one of the checks behind
 * "expect". A row pairs a syntax function, which returns an empty string or the error text, with a
 * function that runs it and its help text. The run functions convert words and dereference parsed
 * paths without testing them again, so they may run only on words the row's syntax function
 * accepted. Commands are coroutines that can wait over frames, while checks are plain calls that
 * finish at once. Both report a failure by throwing ScriptFailure through fail() or found().
 */
#include "app/script/commands.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include "app/core/app.h"
#include "app/core/field_access.h"
#include "app/core/loop.h"
#include "app/core/ui_report.h"
#include "app/script/level_commands.h"
#include "app/script/script_runner.h"
#include "engine/runtime.h"
#include "platform/assets.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "state/shared_state.h"

namespace cb {

namespace {

using Words = ScriptWords;

// Numbers as scripts write them, each checked here into the range of what it becomes, so
// nothing at run time can overflow or fail to convert. Non-zero magnitudes below kTiny
// (subnormals among them) are slips no field can hold.
constexpr double kLimit = 1e6;        // seconds, pixels, canvas units, metres
// Below about 9e15 a double still holds whole numbers exactly, so counts and stored values compare
// without rounding.
constexpr double kCheckLimit = 1e15;  // values a check compares with
constexpr double kTiny = 1e-30;

// Accepts a word only when the whole of it is a number: "12x" leaves "x" unread and is refused,
// and so is "+5", as from_chars takes no plus sign. It does read "inf" and "nan", which is why
// isfinite is asked. 0 passes, 1e-31 does not.
std::optional<double> number_of(const std::string& s) {
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    if (v != 0 && std::abs(v) < kTiny) return std::nullopt;
    return v;
}

// Both bounds are included. Without bounds of its own a row gets -1000000 to 1000000.
bool is_number(const std::string& s, double lo = -kLimit, double hi = kLimit) {
    auto v = number_of(s);
    return v && *v >= lo && *v <= hi;
}

bool is_seconds(const std::string& s) {
    return is_number(s, 0, kLimit);
}

bool is_check_value(const std::string& s) {
    return is_number(s, -kCheckLimit, kCheckLimit);
}

// A whole number from lo to hi.
bool is_int(const std::string& s, long long lo, long long hi) {
    // "3.0" is refused because reading stops at the dot, and a number too long for long long sets
    // ec. What passes can be cast to int when lo and hi lie within int, as the rows that cast to
    // int make sure.
    if (s.empty()) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && p == s.data() + s.size() && v >= lo && v <= hi;
}

bool is_count(const std::string& s) {
    return is_int(s, 0, std::numeric_limits<int>::max());
}

// The size is tested first, so a missing word gives false instead of a read past the end.
bool op_ok(const Words& w, std::size_t i) {
    return i < w.size() && parse_op(w[i]).has_value();
}

// The syntax of the checks that take one BEHAVIOUR.FIELD after their word.
std::string one_field_path(const Words& w) {
    // w[0] is the check's own word, so one function gives the right message for either half of a
    // pair such as active|inactive.
    return w.size() == 2 && parse_field_path(w[1])
               ? ""
               : "expected: expect " + w[0] + " BEHAVIOUR.FIELD";
}

// A stream prints six significant digits by default, so 1234567 reads 1.23457e+06. This is for
// messages only; comparisons use the full value.
std::string format_number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Being noreturn, it lets callers use a pointer right after testing it, and lets object_of() end
// without a return value.
[[noreturn]] void fail(std::string message) {
    throw ScriptFailure{std::move(message)};
}
// Puts the command's text before what was seen, so a failed check shows the wanted and the actual
// value in one message.
[[noreturn]] void found(const ScriptCommand& c, const std::string& what) {
    fail(c.text + ": found " + what);
}

// op_text must be an operator that parse_op() knows, since its result is dereferenced untested;
// op_ok() in the syntax functions sees to that.
void check_number(const ScriptCommand& c, double v, const std::string& op_text,
                  const std::string& want) {
    // Flags are compared as numbers: a flag that is on has the value 1, so "!= false" becomes 1 !=
    // 0 and passes.
    double b = want == "true" ? 1 : want == "false" ? 0 : script_number(want);
    if (!compare(v, *parse_op(op_text), b)) found(c, format_number(v));
}

// The live behaviour a path names, with K chosen where there are several.
Behaviour& behaviour_of(Runtime& rt, const ScriptCommand& c, const FieldPath& p) {
    // The list follows the order of the live scenes and of the behaviours within each, and K
    // counts in that order. Destroyed objects are left out, so the K of a later behaviour drops by
    // one when an earlier one is destroyed.
    std::vector<Behaviour*> all;
    for (Scene* s : rt.live_scenes())
        for (Behaviour* b : s->behaviours())
            if (b->type_name() == p.name && !b->game_object().destroyed()) all.push_back(b);
    if (all.empty()) fail(c.text + ": no live " + p.name + " behaviour");
    if (p.index) {
        // K starts at 0 and counts inactive behaviours too: with two live ones, [1] is the second
        // and [2] fails.
        if (*p.index >= static_cast<int>(all.size()))
            fail(c.text + ": only " + std::to_string(all.size()) + " live " + p.name +
                 " behaviours");
        return *all[static_cast<std::size_t>(*p.index)];
    }
    // Without K, several matches are narrowed to the active ones. With three live and one active,
    // that one is meant; with none or two active the choice is unclear and the script has to name
    // K.
    if (all.size() > 1) {
        std::vector<Behaviour*> active;
        for (auto* b : all)
            if (b->game_object().active_in_hierarchy()) active.push_back(b);
        if (active.size() == 1) return *active.front();
        fail(c.text + ": " + std::to_string(all.size()) + " live " + p.name +
             " behaviours; say which with " + p.name + "[K]");
    }
    // A single match is returned even when its object is inactive, so a script can look at hidden
    // behaviours.
    return *all.front();
}

// Resolves the path afresh on each call. The checks use the result at once and keep none of it
// over a frame, in which the object behind it could be destroyed.
FieldRef field_of(Runtime& rt, const ScriptCommand& c, const FieldPath& p) {
    Behaviour& b = behaviour_of(rt, c, p);
    std::string error;
    auto f = find_field_path(b, p.field, error);
    if (!f) fail(c.text + ": " + p.name + " " + error);
    return *f;
}

// Leads from a field to a game object, whether the field holds the object itself or a component on
// it. An empty field gives null, which callers have to handle; a field of another kind, such as a
// number, is a failure.
GameObject* object_of(Runtime& rt, const ScriptCommand& c, const FieldPath& p) {
    FieldRef f = field_of(rt, c, p);
    // get_if adds a pointer of its own, so o is a pointer to the stored GameObject**. The first
    // star gives the address of the field, the second the object it points at, which may be null.
    if (auto* o = std::get_if<GameObject**>(&f)) return **o;
    if (auto* cr = std::get_if<ComponentRef>(&f)) {
        Component* comp = cr->get();
        return comp ? &comp->game_object() : nullptr;
    }
    fail(c.text + ": " + p.name + "." + p.field + " is not an object");
}

}  // namespace

// The rows reach the runner's own steps (frames, presses, the loop).
struct CommandTable {
    // Starts the app before handing out its runtime, so a check can be the first thing in a
    // script. "expect" calls this and most check rows call it again, so start() is called many
    // times on one app.
    static Runtime& runtime(ScriptRunner& r, const char* what) {
        App& app = r.require_app(what);
        app.start();
        return app.runtime();
    }
    static const std::vector<CommandRow>& commands();
    static const std::vector<CheckRow>& checks();
};

const std::vector<CommandRow>& CommandTable::commands() {
    using R = ScriptRunner;
    using C = const ScriptCommand&;
    // Built on the first call and kept until the program ends, so pointers to rows stay good. The
    // run functions take the runner and the command by reference, and a coroutine keeps only those
    // references while it waits. Both must therefore outlive the Task.
    static const std::vector<CommandRow> table{
        {"wait",
         [](const Words& w) -> std::string {
             return w.size() == 1 && is_seconds(w[0]) ? ""
                                                      : "expected: wait SECONDS (0 to 1000000)";
         },
         [](R& r, C c) -> Task {
             // Rounds to the nearest whole frame. At 60 frames a second 0.51 s is 30.6 and runs 31
             // frames; 0.005 s is 0.3 and runs none.
             co_await r.frames(std::lround(script_number(c.words[1]) * r.fps_));
         },
         "wait SECONDS            run frames of 1/fps until SECONDS of real time have passed"},
        {"frames",
         [](const Words& w) -> std::string {
             // The upper limit fits a 32-bit long, which is what long is in a wasm32 or Windows
             // build, so the cast below keeps the value.
             return w.size() == 1 && is_int(w[0], 0, 1000000000)
                        ? ""
                        : "expected: frames N (0 to 1000000000)";
         },
         [](R& r, C c) -> Task { co_await r.frames(static_cast<long>(script_number(c.words[1]))); },
         "frames N                run N frames"},
        {"press",
         [](const Words& w) -> std::string {
             // A press is a hold of 0 seconds: both commands go through the runner's press() and
             // differ only in the time they pass.
             return w.size() == 1 && parse_field_path(w[0]) ? ""
                                                            : "expected: press BEHAVIOUR.HANDLER";
         },
         [](R& r, C c) -> Task { co_await r.press(c.words[1], 0); },
         "press BEHAVIOUR.HANDLER tap the centre of the active button bound to that handler\n"
         "                        (through the event system: whatever lies over it takes the "
         "tap)"},
        {"hold",
         [](const Words& w) -> std::string {
             return w.size() == 2 && parse_field_path(w[0]) && is_seconds(w[1])
                        ? ""
                        : "expected: hold BEHAVIOUR.HANDLER SECONDS";
         },
         [](R& r, C c) -> Task { co_await r.press(c.words[1], script_number(c.words[2])); },
         "hold BEHAVIOUR.HANDLER SECONDS\n"
         "                        press that button and keep it down for SECONDS"},
        {"tap",
         [](const Words& w) -> std::string {
             // tap and drag both hand the whole command to touch(), which has to tell them apart
             // by the command's words.
             return w.size() == 2 && is_number(w[0]) && is_number(w[1]) ? "" : "expected: tap X Y";
         },
         [](R& r, C c) -> Task { co_await r.touch(c); },
         "tap X Y                 tap at canvas coordinates (1280x720, origin bottom-left)"},
        {"drag",
         [](const Words& w) -> std::string {
             return w.size() == 5 && is_number(w[0]) && is_number(w[1]) && is_number(w[2]) &&
                            is_number(w[3]) && is_seconds(w[4])
                        ? ""
                        : "expected: drag X Y DX DY SECONDS";
         },
         [](R& r, C c) -> Task { co_await r.touch(c); },
         "drag X Y DX DY SECONDS  press at X Y, move by DX DY over SECONDS, release"},
        {"expect",
         [](const Words& w) -> std::string {
             // With no word after "expect" there is no w[0] to look up, so the row is null and the
             // list of forms is shown. A word that is no check's name but reads as a field path
             // gets the general field row.
             const CheckRow* row = w.empty() ? nullptr : find_check(w[0]);
             if (!row)
                 return "expected: expect scene OP NAME | expect active|inactive B.FIELD | "
                        "expect enabled|disabled B.FIELD | expect NAME.FIELD OP VALUE | expect "
                        "store KEY OP VALUE | expect text B.FIELD == \"TEXT\" | expect "
                        "volume|timescale|framecap|sleep OP VALUE | expect calls CLASS.OP OP N | "
                        "expect bus ... | expect farclip|ambient OP VALUE | expect sky == NAME | "
                        "expect playing|silent B.FIELD";
             // The words are passed on whole, so in a check's syntax function w[0] is the check's
             // own word and its arguments start at w[1].
             return row->check(w);
         },
         [](R& r, C c) -> Task {
             // Called here for the sake of starting the app, because rows such as bus and sky go
             // straight to level_check() without asking for the runtime.
             runtime(r, "check");
             // The look-up cannot give null here, as the syntax function has already found a row
             // for the same word.
             find_check(c.words[1])->run(r, c);
             co_return;
         },
         "expect ...              see the list of checks below"},
        {"store",
         [](const Words& w) -> std::string {
             // The range is that of int, the type the value is cast to when stored. A fraction
             // such as 2.5 is refused rather than cut.
             return w.size() == 3 && w[0] == "set" &&
                            is_int(w[2], std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max())
                        ? ""
                        : "expected: store set KEY VALUE (a whole number from -2147483648 to "
                          "2147483647)";
         },
         [](R& r, C c) -> Task {
             // Takes the app without calling start(), unlike the checks, so a value can be in the
             // store before the game first reads it.
             r.require_app("store").store().set(c.words[2],
                                                static_cast<int>(script_number(c.words[3])));
             // Nothing is awaited here, but the co_return is what makes the function a coroutine
             // that yields a Task. The other commands that finish at once need theirs for the same
             // reason.
             co_return;
         },
         "store set KEY VALUE     write a stored value (before launch or at any time)"},
        {"ads",
         [](const Words& w) -> std::string {
             // The number of words is tested before any of them is read, so a short command falls
             // through to the message at the end.
             if (w.size() == 2 && w[0] == "fill" && (w[1] == "on" || w[1] == "off")) return "";
             if (w.size() == 2 && w[0] == "latency" && is_seconds(w[1])) return "";
             if (w.size() == 1 &&
                 (w[0] == "watch" || w[0] == "close" || w[0] == "expire" || w[0] == "fail-show"))
                 return "";
             // FORMAT is not compared with the list of formats here; ads() receives the word as
             // written.
             if (w.size() == 2 && w[0] == "error") return "";
             return "expected: ads fill on|off | ads latency SECONDS | ads watch | ads close | "
                    "ads expire | ads fail-show | ads error FORMAT|none";
         },
         [](R& r, C c) -> Task {
             r.ads(c);
             co_return;
         },
         "ads fill on|off         whether the simulated network fills requests\n"
         "ads latency SECONDS     how long loads take (real time)\n"
         "ads watch               the rewarded ad on screen pays its reward, then closes\n"
         "ads close               the full-screen ad on screen closes without reward\n"
         "ads expire              loaded full-screen ads expire (can no longer be shown)\n"
         "ads fail-show           the next show of a full-screen ad fails\n"
         "ads error FORMAT|none   loads of banner|interstitial|rewarded|rewarded_interstitial|\n"
         "                        app_open fail with an error (none: stop)"},
        {"consent",
         [](const Words& w) -> std::string {
             return w.size() == 1 && parse_consent_mode(w[0])
                        ? ""
                        : "expected: consent accept|decline|info-error|form-error|pending";
         },
         [](R& r, C c) -> Task {
             // The answer is kept in the loop's environment and not in the app, so it can be set
             // while there is no app. The environment is changed first and the app told
             // afterwards, so that it finds the new value when it looks.
             r.loop_.environment().consent = *parse_consent_mode(c.words[1]);
             if (App* app = r.loop_.app()) app->environment_changed();
             co_return;
         },
         "consent accept|decline|info-error|form-error|pending\n"
         "                        how the consent service answers (pending: the form stays "
         "open)"},
        {"network",
         [](const Words& w) -> std::string {
             return w.size() == 1 && (w[0] == "on" || w[0] == "off") ? ""
                                                                     : "expected: network on|off";
         },
         [](R& r, C c) -> Task {
             // Anything but "on" would count as off; the syntax function lets only the two words
             // through.
             r.loop_.environment().network = c.words[1] == "on";
             if (App* app = r.loop_.app()) app->environment_changed();
             co_return;
         },
         "network on|off          network reachability (ads need it)"},
        {"device",
         [](const Words& w) -> std::string {
             return w.size() == 2 && w[0] == "ram" && is_count(w[1])
                        ? ""
                        : "expected: device ram MB (0 to 2147483647)";
         },
         [](R& r, C c) -> Task {
             // is_count() has limited the number to int's range, so the cast cannot overflow.
             r.loop_.environment().ram_mb = static_cast<int>(script_number(c.words[2]));
             if (App* app = r.loop_.app()) app->environment_changed();
             co_return;
         },
         "device ram MB           the device's memory size"},
        {"app",
         [](const Words& w) -> std::string {
             return w.size() == 1 && (w[0] == "pause" || w[0] == "resume")
                        ? ""
                        : "expected: app pause|resume";
         },
         [](R& r, C c) -> Task {
             r.require_app("pause").runtime().set_paused(c.words[1] == "pause");
             co_return;
         },
         "app pause|resume        the app goes to the background / returns (a full-screen ad\n"
         "                        still on screen keeps it paused until it closes)"},
        {"log", [](const Words& w) -> std::string { return w.empty() ? "" : "expected: log"; },
         [](R& r, C) -> Task {
             // Prints the log from its start each time and clears nothing, so a second "log"
             // repeats the earlier entries.
             for (const auto& e : r.require_app("log").runtime().device().error_log())
                 r.out_ << "log: " << e << '\n';
             co_return;
         },
         "log                     print the error log so far"},
        {"ui-report",
         [](const Words& w) -> std::string {
             return w.size() == 1 ? "" : "expected: ui-report FILE";
         },
         [](R& r, C c) -> Task {
             App& app = r.require_app("report");
             std::string error;
             // The report's own error text becomes a script failure, so a file that cannot be
             // written stops the script instead of passing unnoticed.
             if (!write_ui_report(app, app.runtime().input_state().screen, c.words[1], error))
                 fail("ui-report: " + error);
             co_return;
         },
         "ui-report FILE          write what is on screen (elements, banners, ads) as JSON"},
        {"restart",
         [](const Words& w) -> std::string { return w.empty() ? "" : "expected: restart"; },
         [](R& r, C) -> Task {
             // Goes to the loop, so it asks for no app. Commands fetch the app each time they run
             // and keep no pointer to it from one command to the next, which is what lets the
             // following ones work after a restart.
             r.loop_.restart();
             co_return;
         },
         "restart                 quit and start the app again on the same data directory"},
        {"pinch",
         [](const Words& w) -> std::string {
             // Negative values are allowed and bring the fingers together.
             return w.size() == 1 && is_number(w[0]) ? "" : "expected: pinch DELTA_PIXELS";
         },
         [](R& r, C c) -> Task { co_await r.pinch(script_number(c.words[1])); },
         "pinch DELTA_PIXELS      two-finger pinch (positive spreads the fingers)"},
        {"scroll",
         [](const Words& w) -> std::string {
             return w.size() == 1 && is_number(w[0]) ? "" : "expected: scroll VALUE";
         },
         [](R& r, C c) -> Task { co_await r.scroll(script_number(c.words[1])); },
         "scroll VALUE            mouse wheel for one frame"},
        {"key",
         [](const Words& w) -> std::string {
             return w.size() == 2 && (w[1] == "down" || w[1] == "up")
                        ? ""
                        : "expected: key NAME down|up";
         },
         [](R& r, C c) -> Task {
             auto& in = r.require_app("press keys in").runtime().input_state();
             bool down = c.words[2] == "down";
             // The key stays held over the following frames until a "key NAME up".
             in.keys[c.words[1]] = down;
             // "up" also takes back the mark of a fresh press. Down and up with no frame between
             // them leave both entries false and the game sees no press, so a script needs
             // something like "frames 1" in between.
             in.keys_pressed_this_frame[c.words[1]] = down;
             co_return;
         },
         "key NAME down|up        hold or release a key (up, down, left, right, space, ...)"},

        // Playing a level (app/script/level_commands.h).
        {"level",
         [](const Words& w) -> std::string {
             // Levels count from 1, and kLevelsPerMode itself is still a valid number. The error
             // text is built from the same constant, so the two cannot drift apart.
             return w.size() == 2 && (w[0] == "pk" || w[0] == "pr") &&
                            is_int(w[1], 1, kLevelsPerMode)
                        ? ""
                        : "expected: level pk|pr N (1 to " + std::to_string(kLevelsPerMode) + ")";
         },
         [](R& r, C c) -> Task { co_await r.level_command(level_enter, c); },
         "level pk|pr N           the ad service is made as the start screen makes it, the mode "
         "and\n"
         "                        level are set as the menu sets them, and \"gameplay\" loads"},
        {"drive",
         [](const Words& w) -> std::string {
             // One signed number serves both pedals, so a script cannot press throttle and brake
             // together: 0.5 is half throttle, -0.5 is braking.
             return w.size() == 3 && is_number(w[0], -1, 1) && is_number(w[1], -1, 1) &&
                            is_seconds(w[2])
                        ? ""
                        : "expected: drive THROTTLE STEER SECONDS (throttle -1..1, below 0 "
                          "brakes; steer -1..1)";
         },
         [](R& r, C c) -> Task { co_await r.level_command(level_drive, c); },
         "drive THROTTLE STEER SECONDS\n"
         "                        the game controller's pedals and stick for SECONDS (throttle\n"
         "                        -1..1, below 0 brakes; steer -1 left .. 1 right), then "
         "released"},
        {"gear",
         [](const Words& w) -> std::string {
             // The letters are matched by case, so "d" is refused.
             return w.size() == 1 && (w[0] == "D" || w[0] == "N" || w[0] == "R")
                        ? ""
                        : "expected: gear D|N|R";
         },
         [](R& r, C c) -> Task { co_await r.level_command(level_gear, c); },
         "gear D|N|R              tap that position of the dashboard's gear lever"},
        {"speed",
         [](const Words& w) -> std::string {
             // Narrower than the usual limit of a million, as the number becomes the speed of a
             // physics body.
             return w.size() == 1 && is_number(w[0], -1000, 1000)
                        ? ""
                        : "expected: speed KMH (-1000 to 1000)";
         },
         [](R& r, C c) -> Task { co_await r.level_command(level_speed, c); },
         "speed KMH               set the bus moving at KMH along its heading (below 0: "
         "backwards)"},
        {"enter",
         [](const Words& w) -> std::string { return w.size() == 1 ? "" : "expected: enter TAG"; },
         [](R& r, C c) -> Task { co_await r.level_command(level_enter_volume, c); },
         "enter TAG               put the bus into the nearest active trigger volume with that\n"
         "                        tag, keeping its heading and speed, and run until a physics\n"
         "                        step has seen it"},
        {"hit",
         [](const Words& w) -> std::string { return w.size() == 1 ? "" : "expected: hit TAG"; },
         [](R& r, C c) -> Task { co_await r.level_command(level_hit, c); },
         "hit TAG                 drive the bus at walking pace into the nearest active obstacle\n"
         "                        with that tag, until it touches (5 s at most)"},
        {"wheel",
         [](const Words& w) -> std::string {
             // The gesture is split over separate commands, so other commands can run while the
             // finger is down. X and Y are measured from the wheel's centre, so they may be
             // negative.
             if (w.size() == 1 && (w[0] == "press" || w[0] == "release")) return "";
             if (w.size() == 3 && w[0] == "drag" && is_number(w[1]) && is_number(w[2])) return "";
             return "expected: wheel press | wheel drag X Y | wheel release";
         },
         [](R& r, C c) -> Task { co_await r.level_command(level_wheel, c); },
         "wheel press|drag X Y|release\n"
         "                        a finger on the on-screen steering wheel: press on its rim at "
         "the\n"
         "                        top, move to X Y (canvas units from its centre), let go"},
    };
    return table;
}

const std::vector<CheckRow>& CommandTable::checks() {
    using R = ScriptRunner;
    using C = const ScriptCommand&;
    // The two functions of a row index the words differently. For "expect scene == menu" the
    // syntax function sees scene, ==, menu from w[0] on, while the run function sees expect,
    // scene, ==, menu in c.words. So w[2] and c.words[3] are the same word.
    static const std::vector<CheckRow> table{
        {"scene",
         [](const Words& w) -> std::string {
             return w.size() == 3 && op_ok(w, 1) ? "" : "expected: expect scene == NAME";
         },
         [](R& r, C c) {
             Runtime& rt = runtime(r, "check");
             bool eq = rt.active_name() == c.words[3];
             // Both sides are flags and must agree: with == the names have to match, with != they
             // have to differ. The text checks further down use the same form.
             if ((c.words[2] == "==") != eq) found(c, "\"" + rt.active_name() + "\"");
         },
         "expect scene == NAME               the active scene"},
        {"active|inactive", one_field_path,
         [](R& r, C c) {
             GameObject* o = object_of(runtime(r, "check"), c, *parse_field_path(c.words[2]));
             // An empty field counts as inactive, so "expect inactive" passes when the field
             // points at nothing.
             bool shown = o && o->active_in_hierarchy();
             if (shown != (c.words[1] == "active")) found(c, shown ? "active" : "inactive");
         },
         "expect active|inactive B.FIELD     an object field of a behaviour, shown or hidden"},
        {"enabled|disabled", one_field_path,
         [](R& r, C c) {
             auto p = *parse_field_path(c.words[2]);
             FieldRef f = field_of(runtime(r, "check"), c, p);
             auto* cr = std::get_if<ComponentRef>(&f);
             // Unlike the active check, an empty field is a failure here and not "disabled", since
             // there is no component to ask.
             if (!cr || !cr->get())
                 fail(c.text + ": " + p.name + "." + p.field + " is not a component");
             bool on = cr->get()->enabled();
             if (on != (c.words[1] == "enabled")) found(c, on ? "enabled" : "disabled");
         },
         "expect enabled|disabled B.FIELD    a component field (animator, ...) switched on or off"},
        {"interactable|noninteractable", one_field_path,
         [](R& r, C c) {
             auto p = *parse_field_path(c.words[2]);
             GameObject* o = object_of(runtime(r, "check"), c, p);
             // The button is looked up on the object, so the field may be the button, the object
             // or another component beside the button.
             Button* b = o ? o->get_component<Button>() : nullptr;
             if (!b) fail(c.text + ": " + p.name + "." + p.field + " has no button");
             if (b->interactable != (c.words[1] == "interactable"))
                 found(c, b->interactable ? "interactable" : "not interactable");
         },
         "expect interactable|noninteractable B.FIELD\n"
         "                                     a button field (or an object with a button)"},
        {"",
         [](const Words& w) -> std::string {
             // The path itself is not tested here because find_check() chooses this row only for a
             // word that parse_field_path() accepts. The dereference in the run function relies on
             // that.
             return w.size() == 3 && op_ok(w, 1) &&
                            (is_check_value(w[2]) || w[2] == "true" || w[2] == "false")
                        ? ""
                        : "expected: expect NAME.FIELD OP VALUE";
         },
         [](R& r, C c) {
             Runtime& rt = runtime(r, "check");
             auto p = *parse_field_path(c.words[1]);
             std::string full = p.name + "." + p.field;
             // Shared statics are tried before live behaviours, so a static wins where both have
             // the same full name. There is one copy of each static, so a path with [K] skips them
             // and always means a behaviour.
             for (const auto& s : shared_statics())
                 if (!p.index && s.name == full) {
                     // The entry holds a pointer to one of several types; the cast brings them to
                     // a double, a bool becoming 0 or 1.
                     double v =
                         std::visit([](auto* ptr) { return static_cast<double>(*ptr); }, s.value);
                     check_number(c, v, c.words[2], c.words[3]);
                     return;
                 }
             // Empty for a field that has no numeric value, such as text, and reported as such
             // instead of being compared as 0.
             std::optional<double> v = field_number(field_of(rt, c, p));
             if (!v) fail(c.text + ": " + full + " is not a number or flag");
             check_number(c, *v, c.words[2], c.words[3]);
         },
         "expect NAME.FIELD OP VALUE         a shared static (mainmanu.pk_levelno) or a number or\n"
         "                                     flag field of a live behaviour "
         "(gameplay.fail_count),\n"
         "                                     also through a component it names: a follower's "
         "waiting\n"
         "                                     flag and speed (traficstop[1].stp.waiting,\n"
         "                                     WaypointFollower.speed), a minimap marker's "
         "visibility\n"
         "                                     (path[0].m.visible)"},
        {"store",
         [](const Words& w) -> std::string {
             // Only numbers are taken, without the true and false of the field check, because
             // "store set" writes whole numbers: a stored flag is checked as 1 or 0.
             return w.size() == 4 && op_ok(w, 2) && is_check_value(w[3])
                        ? ""
                        : "expected: expect store KEY OP NUMBER";
         },
         [](R& r, C c) {
             check_number(c, runtime(r, "check").store().get(c.words[2]), c.words[3], c.words[4]);
         },
         "expect store KEY OP VALUE          a stored value"},
        {"text",
         [](const Words& w) -> std::string {
             // Texts are only equal or different, so the ordering operators are refused.
             return w.size() == 4 && parse_field_path(w[1]) && (w[2] == "==" || w[2] == "!=")
                        ? ""
                        : "expected: expect text BEHAVIOUR.FIELD == \"TEXT\"";
         },
         [](R& r, C c) {
             auto p = *parse_field_path(c.words[2]);
             GameObject* o = object_of(runtime(r, "check"), c, p);
             // An empty field and an object without a label end in the same message, so a null
             // object is never asked for its component.
             Label* label = o ? o->get_component<Label>() : nullptr;
             if (!label) fail(c.text + ": " + p.name + "." + p.field + " has no label");
             // The whole text has to match, including case and spaces.
             if ((label->text == c.words[4]) != (c.words[3] == "=="))
                 found(c, "\"" + label->text + "\"");
         },
         "expect text B.FIELD == \"TEXT\"      the text of a label field"},
        {"texture",
         [](const Words& w) -> std::string {
             return w.size() == 4 && (w[2] == "==" || w[2] == "!=")
                        ? ""
                        : "expected: expect texture MATERIAL == TEXTURE";
         },
         [](R& r, C c) {
             auto* m = runtime(r, "check").assets().get<Material>(c.words[2]);
             if (!m) fail(c.text + ": no material asset named " + c.words[2]);
             // A material without a main texture reads as "none", so "expect texture MATERIAL ==
             // none" checks that it has none.
             std::string name = m->main_texture() ? m->main_texture()->name() : "none";
             if ((name == c.words[4]) != (c.words[3] == "==")) found(c, name);
         },
         "expect texture MATERIAL == NAME    the main texture of a material asset"},
        {"volume|timescale|framecap|fov",
         [](const Words& w) -> std::string {
             return w.size() == 3 && op_ok(w, 1) && is_check_value(w[2])
                        ? ""
                        : "expected: expect " + w[0] + " OP NUMBER";
         },
         [](R& r, C c) {
             Runtime& rt = runtime(r, "check");
             const std::string& k = c.words[1];
             double v = 0;
             if (k == "volume") {
                 v = rt.audio().master_volume();
             } else if (k == "timescale") {
                 v = rt.time().scale();
             } else if (k == "framecap") {
                 v = rt.device().frame_rate_cap();
             } else {
                 // The last branch stands for fov without naming it. Another word added to this
                 // row's kinds needs its own branch above, or it would read the field of view.
                 Camera* cam = rt.render().main_camera();
                 // found() throws, so cam is not null on the next line.
                 if (!cam) found(c, "no main camera");
                 v = cam->field_of_view;
             }
             check_number(c, v, c.words[2], c.words[3]);
         },
         "expect volume OP VALUE             master volume\n"
         "  expect timescale OP VALUE          time scale\n"
         "  expect framecap OP VALUE           frame-rate cap\n"
         "  expect fov OP VALUE                the main camera's field of view"},
        {"sleep",
         [](const Words& w) -> std::string {
             // Either the two named settings or a whole number of seconds; the number may be
             // negative.
             return w.size() == 3 && op_ok(w, 1) &&
                            (w[2] == "never" || w[2] == "system" ||
                             is_int(w[2], -1000000000LL, 1000000000LL))
                        ? ""
                        : "expected: expect sleep == never|system|SECONDS";
         },
         [](R& r, C c) {
             int s = runtime(r, "check").device().sleep_timeout();
             // The two special timeouts are turned into words and the comparison is made on text.
             // A timeout of 30 reads "30", so 30 matches and 030 does not, and a special value
             // matches only by its word.
             std::string now = s == Device::kNeverSleep    ? "never"
                               : s == Device::kSystemSleep ? "system"
                                                           : std::to_string(s);
             if ((now == c.words[3]) != (c.words[2] == "==")) found(c, now);
         },
         "expect sleep == never|system|N     screen sleep timeout"},
        {"calls",
         [](const Words& w) -> std::string {
             // The dot is required because calls are counted under CLASS.OPERATION, and a name
             // without it could not be one of them.
             return w.size() == 4 && w[1].find('.') != std::string::npos && op_ok(w, 2) &&
                            is_count(w[3])
                        ? ""
                        : "expected: expect calls CLASS.OPERATION OP N";
         },
         [](R& r, C c) {
             check_number(c, runtime(r, "check").call_count(c.words[2]), c.words[3], c.words[4]);
         },
         "expect calls CLASS.OP OP N         calls of a service operation since launch\n"
         "                                     (AdsManager.showAdmobInterstitial, app.open_url, "
         "...)"},
        // Checks of a level being played (app/script/level_commands.h).
        {"bus",
         [](const Words& w) -> std::string {
             // The forms are told apart by their length and second word, w[0] being "bus".
             // level_check() receives the same command and sorts the forms again, so a new form
             // has to be added in both places.
             if (w.size() == 4 && (w[1] == "speed" || w[1] == "steer") && op_ok(w, 2) &&
                 is_number(w[3]))
                 return "";
             if (w.size() == 5 && w[1] == "near" && is_number(w[2]) && is_number(w[3]) &&
                 is_number(w[4]))
                 return "";
             if (w.size() == 2 && (w[1] == "kinematic" || w[1] == "dynamic")) return "";
             if (w.size() == 3 && w[1] == "engine" && (w[2] == "on" || w[2] == "off")) return "";
             return "expected: expect bus speed OP KMH | expect bus steer OP DEGREES | expect bus "
                    "near X Z RADIUS | expect bus kinematic|dynamic | expect bus engine on|off";
         },
         [](R& r, C c) { r.level_check(c); },
         "expect bus speed OP KMH            the bus's speed\n"
         "  expect bus steer OP DEGREES        the front wheels' steer angle (+ right)\n"
         "  expect bus near X Z RADIUS         the bus's place on the road, within RADIUS metres\n"
         "  expect bus kinematic|dynamic       frozen (kinematic) or free\n"
         "  expect bus engine on|off           the engine running"},
        {"farclip|ambient",
         [](const Words& w) -> std::string {
             // Both words share this syntax; level_check() reads c.words[1] to know which value is
             // meant.
             return w.size() == 3 && op_ok(w, 1) && is_check_value(w[2])
                        ? ""
                        : "expected: expect " + w[0] + " OP NUMBER";
         },
         [](R& r, C c) { r.level_check(c); },
         "expect farclip OP VALUE            the main camera's far clipping distance\n"
         "  expect ambient OP VALUE            the ambient light intensity"},
        {"notice",
         [](const Words& w) -> std::string {
             return w.size() == 3 && (w[1] == "==" || w[1] == "!=")
                        ? ""
                        : "expected: expect notice == \"TEXT\"|none";
         },
         [](R& r, C c) {
             const std::string& shown = runtime(r, "check").notice();
             // No notice is an empty string in the runtime and the word none in a script. A notice
             // whose text is exactly "none" can therefore not be told from no notice by this
             // check.
             const std::string want = c.words[3] == "none" ? std::string() : c.words[3];
             if ((shown == want) != (c.words[2] == "=="))
                 found(c, shown.empty() ? "none" : "\"" + shown + "\"");
         },
         "expect notice == \"TEXT\"|none      the notice over the game (the save failing...)"},
        {"sky",
         [](const Words& w) -> std::string {
             return w.size() == 3 && (w[1] == "==" || w[1] == "!=")
                        ? ""
                        : "expected: expect sky == NAME|none";
         },
         [](R& r, C c) { r.level_check(c); },
         "expect sky == NAME|none            the scene's sky material"},
        {"playing|silent", one_field_path, [](R& r, C c) { r.level_check(c); },
         "expect playing|silent B.FIELD      a sound source field (or object with one), playing "
         "or not"},
    };
    return table;
}

const std::vector<CommandRow>& script_commands() {
    return CommandTable::commands();
}

const std::vector<CheckRow>& script_checks() {
    return CommandTable::checks();
}

// Names are matched whole and by case. An unknown name gives null, so the caller has to test the
// result.
const CommandRow* find_command(std::string_view name) {
    for (const auto& c : script_commands())
        if (name == c.name) return &c;
    return nullptr;
}

// Looks for a row that lists the word among its kinds, and keeps the row with empty kinds as a
// fallback. The whole table is searched before the fallback is used, so its place in the table
// does not matter and a named check wins over a field path.
const CheckRow* find_check(std::string_view kind) {
    const CheckRow* field = nullptr;
    for (const auto& c : script_checks()) {
        std::string_view kinds = c.kinds;
        if (kinds.empty()) field = &c;
        // Walks the kinds between the bars. For "inactive" in "active|inactive", the first round
        // compares characters 0 to 5; at becomes 7, no further bar is found, so bar is 15 and the
        // second round matches. Without a match at would be 16 and the loop ends. The row with
        // empty kinds is skipped, or it would match an empty word.
        for (std::size_t at = 0; !kinds.empty() && at <= kinds.size();) {
            std::size_t bar = kinds.find('|', at);
            if (bar == std::string_view::npos) bar = kinds.size();
            if (kinds.substr(at, bar - at) == kind) return &c;
            at = bar + 1;
        }
    }
    // A word that is neither a check's name nor a field path gives null, which the "expect" row
    // answers with the list of forms.
    return parse_field_path(kind) ? field : nullptr;
}

}  // namespace cb
