// Scenario-script commands for playing a level headless: entering a level as the start
// screen and the menu would, driving the bus, setting its gear and speed, putting it into a
// tagged volume or against a tagged obstacle, turning the on-screen wheel, and the checks
// over the bus, the view and the sounds. The script parser checks their syntax (script.cpp);
// the script runner hands them here. Commands that need frames are Tasks: they wait for
// the loop's steps and never run frames themselves.
#pragma once

#include <functional>
#include <string>

#include "app/core/task.h"
#include "app/script/script.h"
#include "platform/math.h"

namespace cb {

class App;

// A level command or check that cannot be carried out or does not hold.
using LevelCommandFailure = ScriptFailure;

// What the commands need of the front-end that runs the script.
struct LevelCommandHost {
    // The running app, or nullptr once it has quit.
    std::function<App*()> app;
    // Waits for n frames of 1/fps; the app may quit during them.
    std::function<Task(long n)> frames;
    int fps = 60;
    // Where the script's finger on the steering wheel is, between `wheel` commands.
    Vec2 wheel_pointer{};
};

// The level commands, one each (their rows in app/script/commands.cpp check the words).
Task level_enter(LevelCommandHost& host, const ScriptCommand& c);         // level pk|pr N
Task level_drive(LevelCommandHost& host, const ScriptCommand& c);         // drive T S SECONDS
Task level_gear(LevelCommandHost& host, const ScriptCommand& c);          // gear D|N|R
Task level_speed(LevelCommandHost& host, const ScriptCommand& c);         // speed KMH
Task level_enter_volume(LevelCommandHost& host, const ScriptCommand& c);  // enter TAG
Task level_hit(LevelCommandHost& host, const ScriptCommand& c);           // hit TAG
Task level_wheel(LevelCommandHost& host, const ScriptCommand& c);         // wheel ...

// The checks this adds to `expect`: bus, farclip, sky, ambient, playing, silent.
void expect_level(LevelCommandHost& host, const ScriptCommand& c);

}  // namespace cb
