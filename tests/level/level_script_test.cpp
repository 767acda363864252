// The shipped level scene through the headless front-end and the level's script commands:
// every level of both modes builds from content/scenes/gameplay.json, and the commands
// report what they cannot do instead of doing something else.
#include <gtest/gtest.h>

#include <string>

#include "app/script_harness.h"

namespace cb::test {
namespace {

// Two tables drive parameterised tests here, and two longer scripts follow. A row becomes the text
// of a script, a ScriptHarness made for that test runs it, and the test judges the exit status
// together with the printed output or error text. The kLooks rows test the scene, sky, ambient
// light, clip distance and level label, then let the bus settle. The kCommandCases rows test
// refusals, and the last two tests follow the bus through an event volume and through the gears.
// No state passes from one test to the next.
struct LevelLook {
    // Either "pk" or "pr". It serves both as the argument of the level command and as the prefix
    // of the container name, so "pk" with level 3 looks for gameplay.pk_level3.
    const char* mode;
    int level;
    const char* sky;
    // This and the clip distance enter the script through std::to_string, which writes six
    // decimals: 2.3f becomes "2.300000" and 1000 becomes "1000.000000".
    float ambient;
    float far;
};

const LevelLook kLooks[] = {
    {"pk", 1, "sky_day", 2.3f, 1000},     {"pk", 2, "sky_dim", 0.4f, 1000},
    {"pk", 3, "sky_day", 2.3f, 1000},     {"pk", 4, "sky_evening", 2.3f, 1000},
    {"pk", 5, "sky_dim", 0.4f, 1000},     {"pk", 6, "sky_evening", 2.3f, 150},
    {"pk", 7, "sky_day", 2.3f, 1000},     {"pk", 8, "sky_dim", 0.4f, 90},
    {"pk", 9, "sky_day", 2.3f, 1000},     {"pk", 10, "sky_day", 2.3f, 90},
    {"pr", 1, "sky_parking", 2.3f, 1000}, {"pr", 2, "sky_parking", 2.3f, 1000},
    {"pr", 3, "sky_parking", 2.3f, 1000}, {"pr", 4, "sky_parking", 2.3f, 1000},
    {"pr", 5, "sky_parking", 2.3f, 1000}, {"pr", 6, "sky_parking", 2.3f, 1000},
    {"pr", 7, "sky_parking", 2.3f, 1000}, {"pr", 8, "sky_parking", 2.3f, 1000},
    {"pr", 9, "sky_parking", 2.3f, 1000}, {"pr", 10, "sky_parking", 2.3f, 1000},
};

class ShippedLevel : public ::testing::TestWithParam<LevelLook> {};

TEST_P(ShippedLevel, BuildsFromTheSceneFileAndStandsOnItsSpawn) {
    const LevelLook& l = GetParam();
    const std::string n = std::to_string(l.level);
    // The container with the same number in the other mode must stay off. For "pk" 4 the script
    // expects pk_level4 active and pr_level4 inactive, which catches a level that switches on
    // both.
    const std::string other = std::string(l.mode) == "pk" ? "pr" : "pk";
    std::string script = "level " + std::string(l.mode) + " " + n + "\n" +
                         "expect scene == gameplay\n"
                         "expect active gameplay." +
                         l.mode + "_level" + n + "\n" + "expect inactive gameplay." + other +
                         "_level" + n + "\n" + "expect sky == " + l.sky + "\n" +
                         "expect ambient == " + std::to_string(l.ambient) + "\n" +
                         "expect farclip == " + std::to_string(l.far) + "\n" +
                         "expect text gameplay.levelno_txt == \"" + n + "\"\n" +
                         // A second later the bus stands on its wheels where the marker put it.
                         "wait 1\n"
                         "expect bus dynamic\n"
                         "expect bus speed < 0.5\n"
                         "log\n";
    ScriptHarness h;
    ScriptRun r = h.run(script, false);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    // The script ends with the log command, so a logged error would appear in the output as "log:
    // ". A zero status alone would not reveal it.
    EXPECT_EQ(r.out.find("log: "), std::string::npos) << "no errors logged: " << r.out;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(kLooks), [](const auto& p) {
    // Gives names such as pk1 and pr10. They must be unique and hold just letters, digits or
    // underscores, or the test framework rejects the suite.
    return std::string(p.param.mode) + std::to_string(p.param.level);
});

struct CommandCase {
    const char* name;
    const char* script;
    // In these rows 2 goes with a command whose form or values are refused, such as a throttle of
    // 1.5, and 1 with a well-formed command that fails while running, such as speed with no active
    // bus.
    int status;
    const char* says;  // part of what the run reports
};

const CommandCase kCommandCases[] = {
    {"LevelNeedsAModeAndANumber", "level 3\n", 2, "expected: level pk|pr N"},
    {"DriveTakesThrottleAndSteerWithinOne", "drive 1.5 0 2\n", 2, "expected: drive"},
    {"GearIsDNOrR", "gear P\n", 2, "expected: gear D|N|R"},
    {"WheelDragNeedsAPoint", "wheel drag 10\n", 2, "expected: wheel press"},
    {"BusChecksNameWhatTheyCheck", "expect bus colour == 3\n", 2, "expected: expect bus speed"},
    {"NoBusOutsideALevel", "wait 1\nspeed 10\n", 1, "no active bus"},
    {"EnterNeedsSuchAVolume", "level pk 1\nenter nowhere\n", 1,
     "no active trigger volume tagged \"nowhere\""},
    {"HitNeedsSuchAnObstacle", "level pk 1\nhit parkingfail\n", 1,
     "no active obstacle tagged \"parkingfail\""},
    // The parking bays are in the hidden parking containers during a pick-and-drop level.
    {"HiddenVolumesDoNotCount", "level pk 2\nenter parkingpark\n", 1,
     "no active trigger volume tagged \"parkingpark\""},
    {"NoWheelInTheTouchScheme", "level pk 1\npress gameplay.controlchange\nwheel press\n", 1,
     "no steering wheel on screen"},
    {"AFailedBusCheckSaysWhatItFound", "level pk 1\nexpect bus speed > 5\n", 1,
     "expect bus speed > 5: found"},
};

class LevelCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(LevelCommands, ReportWhatTheyCannotDo) {
    const CommandCase& c = GetParam();
    ScriptHarness h;
    ScriptRun r = h.run(c.script, false);
    // Both the status and the message are compared, so a script that fails for some other reason
    // does not pass as the expected refusal.
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The speed is set before the move, so finding more than 19 afterwards shows that enter carried
// the 20 across instead of putting the bus down at rest. The sound shows that the volume really
// reported the bus.
TEST(LevelScripts, EnterPutsTheBusIntoTheNearestVolumeAndKeepsItsSpeed) {
    ScriptHarness h;
    ScriptRun r = h.run(R"(
level pk 1
speed 20
enter turnleft
expect playing gameplay.turnleft_sound
expect bus speed > 19
expect bus near 0 65 1
)",
                        false);
    EXPECT_EQ(r.status, 0) << r.err;
}

// The lever reads 2 in R and 1 in N. Full throttle in N must leave the bus still, while the same
// throttle in R moves it. The start button is not pressed again in between, so the stillness is
// due to the gear and not to an engine that is off.
TEST(LevelScripts, GearTapsTheLeverAndTheIndicatorFollows) {
    ScriptHarness h;
    ScriptRun r = h.run(R"(
level pk 1
gear R
expect GearLever.gear_direction == 2
gear N
expect GearLever.gear_direction == 1
press gameplay.startbus
wait 2.1
drive 1 0 2
expect bus speed < 0.1
gear R
drive 1 0 3
expect bus speed > 3
expect bus near 0 -14 3
)",
                        false);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace cb::test
