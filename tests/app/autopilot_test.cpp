// The autopilot over the shipped levels, with the real bus, physics, traffic and ads: every
// level of both modes is won from the start screen on, with no chance lost to an obstacle and
// no knock against traffic or kerbs, in the game time a careful player takes. Also what the
// route it follows does with a line that passes the same place twice, the plans it accepts,
// the headless run's lines and exit status, and that the committed level files are what
// tools/citygen makes of levels.txt.
#include "app/autopilot/autopilot.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "app/autopilot/autopilot_route.h"
#include "app/core/app.h"
#include "app/core/command_line.h"
#include "app/hosts/headless/autopilot_host.h"
#include "citybus_paths.h"
#include "engine/runtime.h"

extern char** environ;

namespace cb::test {
namespace {

class DataDir {
  public:
    DataDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("citybus-autopilot-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~DataDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

// One app run with the autopilot at the wheel for `levels`, on a fresh save, at 50 frames a
// second (one physics step a frame). Gives up after `max_game_seconds` of game time.
std::vector<AutopilotResult> play(const std::vector<AutopilotLevel>& levels,
                                  double max_game_seconds,
                                  const std::function<void(App&)>& prepare = {},
                                  const std::function<void(App&)>& after = {}) {
    DataDir dir;
    Environment env;
    App app({dir.path(), CITYBUS_CONTENT_DIR}, env, {});
    if (prepare) prepare(app);
    Autopilot pilot(levels);
    app.start();
    const double dt = 1.0 / 50;
    for (long frame = 0; !pilot.done() && frame * dt < max_game_seconds; ++frame) {
        pilot.drive(app.runtime());
        app.frame(dt);
    }
    if (after) after(app);
    return pilot.results();
}

struct LevelCase {
    bool parking;
    int number;
    double min_seconds;  // game time from the level's first frame to its completion panel
    double max_seconds;
};

// Level 1 of both modes is the short hand-made one; the others take a careful driver two to
// six minutes (pick-and-drop) or up to four (parking).
const LevelCase kLevels[] = {
    {false, 1, 60, 180},  {false, 2, 120, 360},  {false, 3, 120, 360}, {false, 4, 120, 360},
    {false, 5, 120, 360}, {false, 6, 120, 360},  {false, 7, 120, 360}, {false, 8, 120, 360},
    {false, 9, 120, 360}, {false, 10, 120, 360}, {true, 1, 15, 240},   {true, 2, 15, 240},
    {true, 3, 15, 240},   {true, 4, 15, 240},    {true, 5, 15, 240},   {true, 6, 15, 240},
    {true, 7, 15, 240},   {true, 8, 15, 240},    {true, 9, 15, 240},   {true, 10, 15, 240},
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << (c.parking ? "pr " : "pk ") << c.number;
}

class AutopilotLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(AutopilotLevels, WinsWithoutTouchingAnything) {
    const LevelCase& c = GetParam();
    auto results = play({{c.parking, c.number}}, 1200);
    ASSERT_EQ(results.size(), 1u) << "the autopilot did not finish";
    const AutopilotResult& r = results.front();
    EXPECT_TRUE(r.won) << describe(r);
    EXPECT_EQ(r.touches, 0) << describe(r);
    EXPECT_EQ(r.bumps, 0) << describe(r);
    EXPECT_GE(r.game_seconds, c.min_seconds) << describe(r);
    EXPECT_LE(r.game_seconds, c.max_seconds) << describe(r);
}

INSTANTIATE_TEST_SUITE_P(Shipped, AutopilotLevels, ::testing::ValuesIn(kLevels), [](const auto& p) {
    return std::string(p.param.parking ? "pr" : "pk") + std::to_string(p.param.number);
});

// From one level to the next through the completion panel's button, as `all` goes on, and
// on to the other mode as the menu enters a level.
TEST(AutopilotRun, GoesOnThroughTheCompletionPanelAndAcrossModes) {
    auto results = play({{true, 1}, {true, 2}, {false, 1}}, 900);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) EXPECT_TRUE(r.won) << describe(r);
}

// With too few coins for the toll, the plaza's video pays it.
TEST(AutopilotRun, WatchesTheVideoAtTheTollWhenTheCoinsAreShort) {
    int watched = 0;
    int coins = -1;
    auto results = play(
        {{false, 2}}, 600,
        [](App& app) {
            app.store().set("c", 1);  // the welcome bonus was had
            app.store().set("coins", 40);
        },
        [&](App& app) {
            coins = app.store().get("coins");
            for (const auto& r : app.ad_sdk().records())
                if (r.operation == "rewarded.watch") ++watched;
        });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.front().won) << describe(results.front());
    EXPECT_EQ(watched, 1);
    EXPECT_GE(coins, 40) << "nothing was paid at the toll";
}

TEST(AutopilotRun, TheHeadlessRunPrintsALinePerLevelAndExitsZeroWhenAllAreWon) {
    DataDir dir;
    auto parsed = parse_command_line({"--headless", "--autopilot", "pr", "3", "--fps", "50",
                                      "--data-dir", dir.path().string(), "--fresh"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    std::ostringstream out, err;
    int status = run_autopilot(std::get<Options>(parsed), out, err);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("pr 3  won"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("autopilot: 1 of 1 levels won"), std::string::npos) << out.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
}

struct PlanCase {
    const char* text;
    int count;  // 0: refused
    bool first_parking;
    int first_number;
};

const PlanCase kPlans[] = {
    {"all", 20, false, 1},  {"pk 1", 1, false, 1}, {"pr 10", 1, true, 10},  {"pk 0", 0, false, 0},
    {"pr 11", 0, false, 0}, {"pk", 0, false, 0},   {"pk 3 4", 0, false, 0}, {"px 3", 0, false, 0},
    {"", 0, false, 0},      {"All", 0, false, 0},
};

TEST(AutopilotPlan, TakesPkNPrNOrAll) {
    for (const PlanCase& c : kPlans) {
        auto plan = Autopilot::plan(c.text);
        if (c.count == 0) {
            EXPECT_FALSE(plan) << c.text;
            continue;
        }
        ASSERT_TRUE(plan) << c.text;
        ASSERT_EQ(static_cast<int>(plan->size()), c.count) << c.text;
        EXPECT_EQ(plan->front().parking, c.first_parking) << c.text;
        EXPECT_EQ(plan->front().number, c.first_number) << c.text;
    }
    auto all = *Autopilot::plan("all");
    EXPECT_EQ(all[9].name(), "pk 10");
    EXPECT_EQ(all[10].name(), "pr 1");
}

TEST(AutopilotResultLine, SaysWonOrLostAndWhy) {
    AutopilotResult won{{false, 4}, true, 231.14, 2.3, 0, 0, ""};
    EXPECT_EQ(describe(won).rfind("pk 4  won   in  231.1 s of game time, 0 touches, 0 bumps", 0),
              0u)
        << describe(won);
    AutopilotResult lost{{true, 7}, false, 88, 1, 3, 1, "out of chances"};
    EXPECT_EQ(describe(lost),
              "pr 7  lost after   88.0 s of game time, 3 touches, 1 bumps: out of chances");
}

// A U-turn: out along z = 0 to x = 40, round, and back along z = 20.
AutopilotRoute u_turn() {
    std::vector<Ground> pts;
    for (int x = 0; x <= 40; x += 4) pts.push_back({float(x), 0});
    for (int k = 1; k < 8; ++k) {
        float a = -1.5708f + 3.14159f * k / 8;
        pts.push_back({40 + 10 * std::cos(a), 10 + 10 * std::sin(a)});
    }
    for (int x = 40; x >= 0; x -= 4) pts.push_back({float(x), 20});
    return AutopilotRoute(pts);
}

TEST(AutopilotRouteLine, ProjectsWithinTheWindowWhereTheLinePassesTwice) {
    AutopilotRoute r = u_turn();
    // (10, 4) is nearer the way out than the way back, but a bus already on the way back finds
    // itself there.
    auto out = r.project({10, 4}, 0, 30);
    EXPECT_NEAR(out.s, 10, 1e-3);
    EXPECT_NEAR(out.lateral, -4, 1e-3);  // left of the way out, which heads east
    float back_from = r.length() - 35;
    auto back = r.project({10, 4}, back_from, r.length());
    EXPECT_NEAR(back.s, r.length() - 10, 0.05);
    EXPECT_NEAR(back.lateral, -16, 0.05);  // right of the way back, which heads west, is north
}

TEST(AutopilotRouteLine, BendsGiveTheArcsCurvatureAndExtendingGoesStraightOn) {
    AutopilotRoute r = u_turn();
    float sharpest = 0;
    for (const auto& b : r.bends()) sharpest = std::max(sharpest, b.curvature);
    EXPECT_NEAR(sharpest, 0.1, 0.01);  // the 10 m half circle
    float before = r.length();
    r.extend(25);
    EXPECT_NEAR(r.length(), before + 25, 1e-3);
    Ground end = r.at(r.length());
    EXPECT_NEAR(end.x, -25, 1e-3);
    EXPECT_NEAR(end.z, 20, 1e-3);
}

// Runs python3 with `args` (exec, no shell); the exit status, or -1 when there is no python3.
int run_python(std::vector<std::string> args) {
    args.insert(args.begin(), "python3");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

const std::filesystem::path kTool =
    std::filesystem::path(CITYBUS_CONTENT_DIR).parent_path() / "tools" / "citygen";

// The level containers are generated: editing levels.txt without running the tool leaves the
// game playing the old levels.
TEST(GeneratedLevels, TheCommittedFilesAreWhatTheToolMakes) {
    int status = run_python({kTool.string(), "--check"});
    if (status == -1) GTEST_SKIP() << "no python3 to run tools/citygen with";
    EXPECT_EQ(status, 0) << "run python3 tools/citygen and commit what it writes";
}

TEST(GeneratedLevels, TheToolsOwnTestsPass) {
    int status = run_python({(kTool / "test_citygen.py").string()});
    if (status == -1) GTEST_SKIP() << "no python3 to run tools/citygen's tests with";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace cb::test
