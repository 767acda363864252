// Scenario-script commands for playing a level headless: entering a level as the start
// screen and the menu would, driving the bus, setting its gear and speed, putting it into a
// tagged volume or against a tagged obstacle, turning the on-screen wheel, and the checks
// over the bus, the view and the sounds. The script parser checks their syntax (script.cpp);
// the headless front-end hands them here.
#pragma once

#include <functional>
#include <string>

#include "app/script/script.h"
#include "platform/math.h"

namespace cb {

class App;

// A level command or check that cannot be carried out or does not hold; the message says why.
struct LevelCommandFailure {
    std::string message;
};

// What the commands need of the front-end that runs the script.
struct LevelCommandHost {
    // The running app, or nullptr once it has quit.
    std::function<App*()> app;
    // Runs n frames of 1/fps; the app may quit during them.
    std::function<void(long n)> frames;
    int fps = 60;
    // Where the script's finger on the steering wheel is, between `wheel` commands.
    Vec2 wheel_pointer{};
};

// Carries out `c` when it is a level command and returns true; false for any other command.
bool execute_level_command(LevelCommandHost& host, const ScriptCommand& c);

// The checks this adds to `expect`: bus, farclip, sky, ambient, playing, silent.
bool is_level_check(const std::string& kind);
void expect_level(LevelCommandHost& host, const ScriptCommand& c);

}  // namespace cb
