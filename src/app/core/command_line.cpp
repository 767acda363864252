/*
 * Turns the argument list into an Options value or a one-sentence complaint, and works out where
 * the save lives when no directory is given. The parser walks the arguments once from left to
 * right, takes an option's values from the arguments after it, and stops at the first mistake, so
 * no half-filled Options gets out. Checks that involve two options wait until the walk is over, so
 * the order of the options does not affect them. A repeated option keeps its last value.
 */
#include "app/core/command_line.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "state/shared_state.h"

namespace cb {

namespace {

// The whole string has to be a decimal number: from_chars stops at the first character it cannot
// use, so "60fps" leaves p short of the end and fails, as do " 60", "+60" and a value too large
// for an int. A minus sign does parse, so callers check the range themselves.
bool parse_int(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && p == s.data() + s.size();
}

}  // namespace

// The defaults quoted here repeat the initial values in Options and nothing ties the two together,
// so change both at once.
std::string usage_text() {
    return R"(usage: citybus [OPTIONS]

  --headless            run without a window or sound (tests, QA, benchmarks)
  --script FILE|-       run a scenario script (headless); - reads standard input
  --data-dir DIR        where the save lives (default $XDG_DATA_HOME/citybus)
  --fresh               start from an empty save in the data directory
  --fps N               frames per second of the headless clock (default 60)
  --trace               print scene loads, button presses and service calls
  --autopilot pk N | pr N | all
                        play levels by themselves and report each one
  --window WxH          window size (desktop, default 1280x720)
  --fullscreen          start in fullscreen (desktop; F11 toggles)
  --no-vsync            do not wait for the display's refresh (desktop)
  --screenshot FILE.png draw the game offscreen on the fixed clock (with --script, its
                        script; without, 10 s) and write the last frame as a PNG
  --ui-report FILE      with --screenshot: also write what is on screen at the end
                        (elements, banners, ads, in screen pixels) as JSON
  --help                this text
  --help-script         the scenario-script commands

Exit status: 0 success; 1 a failed expect or a level not won; 2 a bad command line,
script or content file.
)";
}

// A variable that is set but empty counts as unset. With neither variable usable the save goes
// into citybus-data under the current directory.
std::filesystem::path default_data_dir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "citybus";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "citybus";
    return std::filesystem::current_path() / "citybus-data";
}

std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own ++i then goes on to the argument after it. The
        // value is taken as it stands, dash or not, which is what lets `--script -` mean standard
        // input.
        auto value = [&](const char*) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            auto v = value("FILE");
            if (!v) return "--script needs a file (or - for standard input)";
            o.script = *v;
        } else if (a == "--data-dir") {
            auto v = value("DIR");
            if (!v || v->empty()) return "--data-dir needs a directory";
            o.data_dir = *v;
        } else if (a == "--fresh") {
            o.fresh = true;
        } else if (a == "--fps") {
            auto v = value("N");
            if (!v || !parse_int(*v, o.fps) || o.fps < 1 || o.fps > 1000)
                return "--fps needs a number of frames per second from 1 to 1000";
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--help-script") {
            o.help_script = true;
        } else if (a == "--autopilot") {
            auto v = value("MODE");
            if (!v) return "--autopilot needs pk N, pr N or all";
            std::string mode = *v;
            if (mode == "pk" || mode == "pr") {
                auto n = value("N");
                int level = 0;
                if (!n || !parse_int(*n, level) || level < 1 || level > kLevelsPerMode)
                    return "--autopilot " + mode + " needs a level number from 1 to " +
                           std::to_string(kLevelsPerMode);
                // Mode and level become one string, with the number rewritten from the parsed int:
                // the arguments pr and 07 give "pr 7".
                mode += " " + std::to_string(level);
            } else if (mode != "all") {
                return "--autopilot needs pk N, pr N or all, not \"" + mode + "\"";
            }
            o.autopilot = mode;
        } else if (a == "--window") {
            auto v = value("WxH");
            auto x = v ? v->find('x') : std::string::npos;
            // The order of the tests matters: a missing value or a missing x is caught before the
            // substr calls that rely on them. The split is at the first x, so 1280x720x2 leaves
            // "720x2" for the height, which parse_int refuses.
            if (!v || x == std::string::npos || !parse_int(v->substr(0, x), o.window_width) ||
                !parse_int(v->substr(x + 1), o.window_height) || o.window_width < 320 ||
                o.window_height < 200 || o.window_width > 8192 || o.window_height > 8192)
                return "--window needs a size such as 1280x720 (from 320x200 to 8192x8192)";
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--screenshot") {
            auto v = value("FILE");
            if (!v || v->empty()) return "--screenshot needs a file to write the PNG to";
            o.screenshot = *v;
        } else if (a == "--ui-report") {
            auto v = value("FILE");
            if (!v || v->empty()) return "--ui-report needs a file to write the report to";
            o.ui_report = *v;
        } else {
            return "unknown option \"" + a + "\" (see citybus --help)";
        }
    }
    if (o.ui_report && !o.screenshot)
        return "--ui-report goes with --screenshot (a script can write one with ui-report FILE)";
    if (o.screenshot && o.headless)
        return "--screenshot draws with the desktop front-end; leave out --headless";
    // A script drives the game without a player: it runs headless, or offscreen for a screenshot.
    if (o.script && !o.screenshot) o.headless = true;
    return o;
}

}  // namespace cb
