// The command line of `citybus`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cb {

struct Options {
    bool headless = false;
    std::optional<std::string> script;  // a file, or "-" for standard input
    std::optional<std::filesystem::path> data_dir;
    bool fresh = false;  // start from an empty save (removes only the game's own files)
    int fps = 60;
    bool trace = false;
    bool help = false;
    bool help_script = false;
    std::optional<std::string> autopilot;  // "pk N", "pr N" or "all"
    // Desktop only.
    int window_width = 1280;
    int window_height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // Runs the desktop front-end offscreen on the fixed clock (like --headless, with the
    // script if one is given) and writes what is on screen at the end as a PNG.
    std::optional<std::filesystem::path> screenshot;
    // With --screenshot: also writes what is on screen at the end as a UI report (JSON).
    std::optional<std::filesystem::path> ui_report;
};

// The options, or a message saying what is wrong with the command line.
std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

// $XDG_DATA_HOME/citybus, or ~/.local/share/citybus.
std::filesystem::path default_data_dir();

}  // namespace cb
