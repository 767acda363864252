#include "app/script/script.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

#include "state/shared_state.h"

namespace cb {

namespace {

using Words = std::vector<std::string>;
// Checks the words after the command name; returns an error message or "".
using Check = std::function<std::string(const Words&)>;

// Numbers as scripts write them, each checked here into the range of what it becomes, so
// nothing at run time can overflow or fail to convert. Non-zero magnitudes below kTiny
// (subnormals among them) are slips no field can hold.
constexpr double kLimit = 1e6;        // seconds, pixels, canvas units, metres
constexpr double kCheckLimit = 1e15;  // values a check compares with
constexpr double kTiny = 1e-30;

std::optional<double> number_of(const std::string& s) {
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    if (v != 0 && std::abs(v) < kTiny) return std::nullopt;
    return v;
}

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
    if (s.empty()) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && p == s.data() + s.size() && v >= lo && v <= hi;
}

bool is_count(const std::string& s) {
    return is_int(s, 0, std::numeric_limits<int>::max());
}

std::string need(const Words& w, std::size_t n, const char* form) {
    return w.size() == n ? "" : std::string("expected: ") + form;
}

std::string check_expect(const Words& w) {
    const char* form =
        "expect scene OP NAME | expect active|inactive B.FIELD | expect enabled|disabled "
        "B.FIELD | expect NAME.FIELD OP VALUE | expect store KEY OP VALUE | expect text "
        "B.FIELD == \"TEXT\" | expect volume|timescale|framecap|sleep OP VALUE | expect calls "
        "CLASS.OP OP N | expect bus ... | expect farclip|ambient OP VALUE | expect sky == NAME | "
        "expect playing|silent B.FIELD";
    if (w.empty()) return std::string("expected: ") + form;
    const std::string& k = w[0];
    auto op_ok = [&](std::size_t i) { return i < w.size() && parse_op(w[i]).has_value(); };
    if (k == "scene") return w.size() == 3 && op_ok(1) ? "" : "expected: expect scene == NAME";
    if (k == "active" || k == "inactive" || k == "enabled" || k == "disabled" ||
        k == "interactable" || k == "noninteractable")
        return w.size() == 2 && parse_field_path(w[1])
                   ? ""
                   : "expected: expect " + k + " BEHAVIOUR.FIELD";
    if (k == "store")
        return w.size() == 4 && op_ok(2) && is_check_value(w[3])
                   ? ""
                   : "expected: expect store KEY OP NUMBER";
    if (k == "text")
        return w.size() == 4 && parse_field_path(w[1]) && (w[2] == "==" || w[2] == "!=")
                   ? ""
                   : "expected: expect text BEHAVIOUR.FIELD == \"TEXT\"";
    if (k == "texture")
        return w.size() == 4 && (w[2] == "==" || w[2] == "!=")
                   ? ""
                   : "expected: expect texture MATERIAL == TEXTURE";
    if (k == "calls")
        return w.size() == 4 && w[1].find('.') != std::string::npos && op_ok(2) && is_count(w[3])
                   ? ""
                   : "expected: expect calls CLASS.OPERATION OP N";
    if (k == "volume" || k == "timescale" || k == "framecap" || k == "fov")
        return w.size() == 3 && op_ok(1) && is_check_value(w[2])
                   ? ""
                   : "expected: expect " + k + " OP NUMBER";
    if (k == "sleep")
        return w.size() == 3 && op_ok(1) &&
                       (w[2] == "never" || w[2] == "system" || is_int(w[2], -1e9, 1e9))
                   ? ""
                   : "expected: expect sleep == never|system|SECONDS";
    // Checks of a level being played (app/level_commands.h).
    if (k == "bus") {
        if (w.size() == 4 && (w[1] == "speed" || w[1] == "steer") && op_ok(2) && is_number(w[3]))
            return "";
        if (w.size() == 5 && w[1] == "near" && is_number(w[2]) && is_number(w[3]) &&
            is_number(w[4]))
            return "";
        if (w.size() == 2 && (w[1] == "kinematic" || w[1] == "dynamic")) return "";
        if (w.size() == 3 && w[1] == "engine" && (w[2] == "on" || w[2] == "off")) return "";
        return "expected: expect bus speed OP KMH | expect bus steer OP DEGREES | expect bus near "
               "X Z RADIUS | expect bus "
               "kinematic|dynamic | expect bus engine on|off";
    }
    if (k == "farclip" || k == "ambient")
        return w.size() == 3 && op_ok(1) && is_check_value(w[2])
                   ? ""
                   : "expected: expect " + k + " OP NUMBER";
    if (k == "sky")
        return w.size() == 3 && (w[1] == "==" || w[1] == "!=")
                   ? ""
                   : "expected: expect sky == NAME|none";
    if (k == "playing" || k == "silent")
        return w.size() == 2 && parse_field_path(w[1])
                   ? ""
                   : "expected: expect " + k + " BEHAVIOUR.FIELD";
    if (parse_field_path(k))
        return w.size() == 3 && op_ok(1) &&
                       (is_check_value(w[2]) || w[2] == "true" || w[2] == "false")
                   ? ""
                   : "expected: expect NAME.FIELD OP VALUE";
    return std::string("expected: ") + form;
}

struct CommandInfo {
    Check check;
    const char* help;
};

const std::map<std::string, CommandInfo>& commands() {
    static const std::map<std::string, CommandInfo> table{
        {"wait",
         {[](const Words& w) {
              return w.size() == 1 && is_seconds(w[0]) ? ""
                                                       : "expected: wait SECONDS (0 to 1000000)";
          },
          "wait SECONDS            run frames of 1/fps until SECONDS of real time have passed"}},
        {"frames",
         {[](const Words& w) {
              return w.size() == 1 && is_int(w[0], 0, 1000000000)
                         ? ""
                         : "expected: frames N (0 to 1000000000)";
          },
          "frames N                run N frames"}},
        {"press",
         {[](const Words& w) {
              return w.size() == 1 && parse_field_path(w[0]) ? ""
                                                             : "expected: press BEHAVIOUR.HANDLER";
          },
          "press BEHAVIOUR.HANDLER tap the centre of the active button bound to that handler\n"
          "                        (through the event system: whatever lies over it takes the "
          "tap)"}},
        {"tap",
         {[](const Words& w) {
              return w.size() == 2 && is_number(w[0]) && is_number(w[1]) ? "" : "expected: tap X Y";
          },
          "tap X Y                 tap at canvas coordinates (1280x720, origin bottom-left)"}},
        {"drag",
         {[](const Words& w) {
              return w.size() == 5 && is_number(w[0]) && is_number(w[1]) && is_number(w[2]) &&
                             is_number(w[3]) && is_seconds(w[4])
                         ? ""
                         : "expected: drag X Y DX DY SECONDS";
          },
          "drag X Y DX DY SECONDS  press at X Y, move by DX DY over SECONDS, release"}},
        {"hold",
         {[](const Words& w) {
              return w.size() == 2 && parse_field_path(w[0]) && is_seconds(w[1])
                         ? ""
                         : "expected: hold BEHAVIOUR.HANDLER SECONDS";
          },
          "hold BEHAVIOUR.HANDLER SECONDS\n"
          "                        press that button and keep it down for SECONDS"}},
        {"expect", {check_expect, "expect ...              see the list of checks below"}},
        {"store",
         {[](const Words& w) {
              return w.size() == 3 && w[0] == "set" &&
                             is_int(w[2], std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max())
                         ? ""
                         : "expected: store set KEY VALUE (a whole number from -2147483648 to "
                           "2147483647)";
          },
          "store set KEY VALUE     write a stored value (before launch or at any time)"}},
        {"ads",
         {[](const Words& w) {
              if (w.size() == 2 && w[0] == "fill" && (w[1] == "on" || w[1] == "off")) return "";
              if (w.size() == 2 && w[0] == "latency" && is_seconds(w[1])) return "";
              if (w.size() == 1 &&
                  (w[0] == "watch" || w[0] == "close" || w[0] == "expire" || w[0] == "fail-show"))
                  return "";
              if (w.size() == 2 && w[0] == "error") return "";
              return "expected: ads fill on|off | ads latency SECONDS | ads watch | ads close | "
                     "ads expire | ads fail-show | ads error FORMAT|none";
          },
          "ads fill on|off         whether the simulated network fills requests\n"
          "ads latency SECONDS     how long loads take (real time)\n"
          "ads watch               the rewarded ad on screen pays its reward, then closes\n"
          "ads close               the full-screen ad on screen closes without reward\n"
          "ads expire              loaded full-screen ads expire (can no longer be shown)\n"
          "ads fail-show           the next show of a full-screen ad fails\n"
          "ads error FORMAT|none   loads of banner|interstitial|rewarded|rewarded_interstitial|\n"
          "                        app_open fail with an error (none: stop)"}},
        {"consent",
         {[](const Words& w) {
              return w.size() == 1 &&
                             (w[0] == "accept" || w[0] == "decline" || w[0] == "info-error" ||
                              w[0] == "form-error" || w[0] == "pending")
                         ? ""
                         : "expected: consent accept|decline|info-error|form-error|pending";
          },
          "consent accept|decline|info-error|form-error|pending\n"
          "                        how the consent service answers (pending: the form stays "
          "open)"}},
        {"network",
         {[](const Words& w) {
              return w.size() == 1 && (w[0] == "on" || w[0] == "off") ? ""
                                                                      : "expected: network on|off";
          },
          "network on|off          network reachability (ads need it)"}},
        {"device",
         {[](const Words& w) {
              return w.size() == 2 && w[0] == "ram" && is_count(w[1])
                         ? ""
                         : "expected: device ram MB (0 to 2147483647)";
          },
          "device ram MB           the device's memory size"}},
        {"app",
         {[](const Words& w) {
              return w.size() == 1 && (w[0] == "pause" || w[0] == "resume")
                         ? ""
                         : "expected: app pause|resume";
          },
          "app pause|resume        the app goes to the background / returns"}},
        {"log",
         {[](const Words& w) { return need(w, 0, "log"); },
          "log                     print the error log so far"}},
        {"ui-report",
         {[](const Words& w) { return w.size() == 1 ? "" : "expected: ui-report FILE"; },
          "ui-report FILE          write what is on screen (elements, banners, ads) as JSON"}},
        {"restart",
         {[](const Words& w) { return need(w, 0, "restart"); },
          "restart                 quit and start the app again on the same data directory"}},
        {"pinch",
         {[](const Words& w) {
              return w.size() == 1 && is_number(w[0]) ? "" : "expected: pinch DELTA_PIXELS";
          },
          "pinch DELTA_PIXELS      two-finger pinch (positive spreads the fingers)"}},
        {"scroll",
         {[](const Words& w) {
              return w.size() == 1 && is_number(w[0]) ? "" : "expected: scroll VALUE";
          },
          "scroll VALUE            mouse wheel for one frame"}},
        {"key",
         {[](const Words& w) {
              return w.size() == 2 && (w[1] == "down" || w[1] == "up")
                         ? ""
                         : "expected: key NAME down|up";
          },
          "key NAME down|up        hold or release a key (up, down, left, right, space, ...)"}},

        // Playing a level (app/level_commands.h).
        {"level",
         {[](const Words& w) {
              return w.size() == 2 && (w[0] == "pk" || w[0] == "pr") &&
                             is_int(w[1], 1, kLevelsPerMode)
                         ? ""
                         : "expected: level pk|pr N (1 to " + std::to_string(kLevelsPerMode) + ")";
          },
          "level pk|pr N           the ad service is made as the start screen makes it, the mode "
          "and\n"
          "                        level are set as the menu sets them, and \"gameplay\" loads"}},
        {"drive",
         {[](const Words& w) {
              return w.size() == 3 && is_number(w[0], -1, 1) && is_number(w[1], -1, 1) &&
                             is_seconds(w[2])
                         ? ""
                         : "expected: drive THROTTLE STEER SECONDS (throttle -1..1, below 0 "
                           "brakes; steer -1..1)";
          },
          "drive THROTTLE STEER SECONDS\n"
          "                        the game controller's pedals and stick for SECONDS (throttle\n"
          "                        -1..1, below 0 brakes; steer -1 left .. 1 right), then "
          "released"}},
        {"gear",
         {[](const Words& w) {
              return w.size() == 1 && (w[0] == "D" || w[0] == "N" || w[0] == "R")
                         ? ""
                         : "expected: gear D|N|R";
          },
          "gear D|N|R              tap that position of the dashboard's gear lever"}},
        {"speed",
         {[](const Words& w) {
              return w.size() == 1 && is_number(w[0], -1000, 1000)
                         ? ""
                         : "expected: speed KMH (-1000 to 1000)";
          },
          "speed KMH               set the bus moving at KMH along its heading (below 0: "
          "backwards)"}},
        {"enter",
         {[](const Words& w) { return w.size() == 1 ? "" : "expected: enter TAG"; },
          "enter TAG               put the bus into the nearest active trigger volume with that\n"
          "                        tag, keeping its heading and speed, and run until a physics\n"
          "                        step has seen it"}},
        {"hit",
         {[](const Words& w) { return w.size() == 1 ? "" : "expected: hit TAG"; },
          "hit TAG                 drive the bus at walking pace into the nearest active obstacle\n"
          "                        with that tag, until it touches (5 s at most)"}},
        {"wheel",
         {[](const Words& w) {
              if (w.size() == 1 && (w[0] == "press" || w[0] == "release")) return "";
              if (w.size() == 3 && w[0] == "drag" && is_number(w[1]) && is_number(w[2])) return "";
              return "expected: wheel press | wheel drag X Y | wheel release";
          },
          "wheel press|drag X Y|release\n"
          "                        a finger on the on-screen steering wheel: press on its rim at "
          "the\n"
          "                        top, move to X Y (canvas units from its centre), let go"}},
    };
    return table;
}

}  // namespace

double script_number(std::string_view word) {
    double v = 0;
    std::from_chars(word.data(), word.data() + word.size(), v);
    return v;
}

std::optional<FieldPath> parse_field_path(std::string_view text) {
    auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return std::nullopt;
    FieldPath p;
    std::string_view name = text.substr(0, dot);
    p.field = std::string(text.substr(dot + 1));
    if (auto br = name.find('['); br != std::string_view::npos) {
        if (name.back() != ']' || br == 0) return std::nullopt;
        std::string_view num = name.substr(br + 1, name.size() - br - 2);
        int k = 0;
        auto [q, ec] = std::from_chars(num.data(), num.data() + num.size(), k);
        if (ec != std::errc{} || q != num.data() + num.size() || k < 0) return std::nullopt;
        p.index = k;
        name = name.substr(0, br);
    }
    p.name = std::string(name);
    for (char c : p.name + p.field)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            return std::nullopt;
    return p;
}

std::optional<CompareOp> parse_op(std::string_view t) {
    if (t == "==") return CompareOp::eq;
    if (t == "!=") return CompareOp::ne;
    if (t == "<") return CompareOp::lt;
    if (t == "<=") return CompareOp::le;
    if (t == ">") return CompareOp::gt;
    if (t == ">=") return CompareOp::ge;
    return std::nullopt;
}

const char* to_string(CompareOp op) {
    switch (op) {
        case CompareOp::eq:
            return "==";
        case CompareOp::ne:
            return "!=";
        case CompareOp::lt:
            return "<";
        case CompareOp::le:
            return "<=";
        case CompareOp::gt:
            return ">";
        case CompareOp::ge:
            return ">=";
    }
    return "?";
}

bool compare(double a, CompareOp op, double b) {
    // Values come from float fields; equality allows for their rounding.
    const double eps = 1e-4 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
    switch (op) {
        case CompareOp::eq:
            return std::abs(a - b) <= eps;
        case CompareOp::ne:
            return std::abs(a - b) > eps;
        case CompareOp::lt:
            return a < b - eps;
        case CompareOp::le:
            return a <= b + eps;
        case CompareOp::gt:
            return a > b + eps;
        case CompareOp::ge:
            return a >= b - eps;
    }
    return false;
}

bool advances_time(const ScriptCommand& c) {
    const std::string& w = c.words.front();
    return w == "wait" || w == "frames" || w == "drag" || w == "hold" || w == "level" ||
           w == "drive" || w == "enter" || w == "hit";
}

std::variant<std::vector<ScriptCommand>, ScriptError> parse_script(std::string_view text) {
    std::vector<ScriptCommand> out;
    int line_no = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ScriptCommand cmd;
        cmd.line = line_no;
        cmd.text = std::string(line);
        std::string word;
        bool in_quote = false, have_word = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char ch = line[i];
            if (in_quote) {
                if (ch == '"') {
                    in_quote = false;
                } else if (ch == '\\' && i + 1 < line.size()) {
                    word += line[++i];
                } else {
                    word += ch;
                }
                continue;
            }
            if (ch == '#') break;
            if (ch == '"') {
                in_quote = true;
                have_word = true;
            } else if (ch == ' ' || ch == '\t') {
                if (have_word) cmd.words.push_back(word);
                word.clear();
                have_word = false;
            } else {
                word += ch;
                have_word = true;
            }
        }
        if (in_quote) return ScriptError{line_no, "unterminated \"quoted text\""};
        if (have_word) cmd.words.push_back(word);
        if (cmd.words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        auto it = commands().find(cmd.words.front());
        if (it == commands().end())
            return ScriptError{line_no, "unknown command \"" + cmd.words.front() +
                                            "\" (see citybus --help-script)"};
        Words args(cmd.words.begin() + 1, cmd.words.end());
        if (std::string msg = it->second.check(args); !msg.empty())
            return ScriptError{line_no, msg};
        out.push_back(std::move(cmd));
        if (end == text.size()) break;
    }
    return out;
}

std::string script_help_text() {
    std::string s =
        "Scenario scripts: one command a line; # starts a comment. Commands before the first\n"
        "wait or frames apply before the app's first frame. BEHAVIOUR.FIELD is that field of\n"
        "the one live behaviour of that type; BEHAVIOUR[K].FIELD the K-th (from 0) where there\n"
        "are several. B.FIELD.SUB is the field SUB of the component that B.FIELD names\n"
        "(traficstop.stp.waiting: the waiting flag of that vehicle's follower). OP is one of\n"
        "== != < <= > >=. Numbers are checked before anything runs: seconds from 0 to\n"
        "1000000, stored values whole numbers of 32 bits, levels from 1 to 10, and no number\n"
        "infinite, nan or below 1e-30 in size but 0; anything else is a script error.\n\n"
        "Commands:\n";
    for (const auto& [name, info] : commands()) s += "  " + std::string(info.help) + "\n";
    s += R"(
Checks (a failed check ends the run with exit status 1):
  expect scene == NAME               the active scene
  expect active|inactive B.FIELD     an object field of a behaviour, shown or hidden
  expect enabled|disabled B.FIELD    a component field (animator, ...) switched on or off
  expect interactable|noninteractable B.FIELD
                                     a button field (or an object with a button)
  expect NAME.FIELD OP VALUE         a shared static (mainmanu.pk_levelno) or a number or
                                     flag field of a live behaviour (gameplay.fail_count),
                                     also through a component it names: a follower's waiting
                                     flag and speed (traficstop[1].stp.waiting,
                                     WaypointFollower.speed), a minimap marker's visibility
                                     (path[0].m.visible)
  expect store KEY OP VALUE          a stored value
  expect text B.FIELD == "TEXT"      the text of a label field
  expect texture MATERIAL == NAME    the main texture of a material asset
  expect volume OP VALUE             master volume
  expect timescale OP VALUE          time scale
  expect framecap OP VALUE           frame-rate cap
  expect sleep == never|system|N     screen sleep timeout
  expect fov OP VALUE                the main camera's field of view
  expect calls CLASS.OP OP N         calls of a service operation since launch
                                     (AdsManager.showAdmobInterstitial, app.open_url, ...)
  expect bus speed OP KMH            the bus's speed
  expect bus steer OP DEGREES        the front wheels' steer angle (+ right)
  expect bus near X Z RADIUS         the bus's place on the road, within RADIUS metres
  expect bus kinematic|dynamic       frozen (kinematic) or free
  expect bus engine on|off           the engine running
  expect farclip OP VALUE            the main camera's far clipping distance
  expect sky == NAME|none            the scene's sky material
  expect ambient OP VALUE            the ambient light intensity
  expect playing|silent B.FIELD      a sound source field (or object with one), playing or not

Exit status: 0 every check held; 1 a check failed; 2 a script, command-line or content error.
)";
    return s;
}

}  // namespace cb
