// The autopilot over all twenty levels, headless at 50 frames a second (one physics step a
// frame), from the start screen to the last completion panel, as `citybus --headless
// --autopilot all --fps 50` runs it.
//
//   AutopilotAllLevels   wall time for the twenty levels (target: under 60 s) and their game
//                        time; counters pk1_s .. pr10_s give each level's game time (a
//                        pick-and-drop level 2 to 6 minutes), won the number won (20), and
//                        frame_over_idle the cost of a driven frame over a frame of the same
//                        level scene with the bus standing, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "app/autopilot/autopilot.h"
#include "app/core/app.h"
#include "citybus_paths.h"
#include "engine/runtime.h"

namespace cb {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 50;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class DataDir {
  public:
    DataDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("citybus-bench-" + std::to_string(rd()));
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

// Wall seconds a frame of pick-and-drop level 2 takes with the bus standing and nobody at
// the wheel: the autopilot takes the game into the level, then lets go.
double idle_frame_seconds() {
    DataDir dir;
    Environment env;
    App app({dir.path(), CITYBUS_CONTENT_DIR}, env, {});
    Autopilot pilot(*Autopilot::plan("pk 2"));
    app.start();
    for (int i = 0; i < 5000 && app.runtime().active_name() != "gameplay"; ++i) {
        pilot.drive(app.runtime());
        app.frame(kDt);
    }
    for (int i = 0; i < 100; ++i) app.frame(kDt);
    const int frames = 3000;
    auto t = Clock::now();
    for (int i = 0; i < frames; ++i) app.frame(kDt);
    return seconds_since(t) / frames;
}

void AutopilotAllLevels(benchmark::State& state) {
    for (auto _ : state) {
        const double idle = idle_frame_seconds();
        DataDir dir;
        Environment env;
        App app({dir.path(), CITYBUS_CONTENT_DIR}, env, {});
        Autopilot pilot(*Autopilot::plan("all"));
        app.start();
        long frames = 0;
        auto t = Clock::now();
        while (!pilot.done() && frames * kDt < 4 * 3600) {
            pilot.drive(app.runtime());
            app.frame(kDt);
            ++frames;
        }
        const double wall = seconds_since(t);
        state.SetIterationTime(wall);
        double game = 0;
        int won = 0;
        for (const auto& r : pilot.results()) {
            game += r.game_seconds;
            won += r.won ? 1 : 0;
            state
                .counters[(r.level.parking ? "pr" : "pk") + std::to_string(r.level.number) + "_s"] =
                r.game_seconds;
        }
        state.counters["wall_s"] = wall;
        state.counters["game_s"] = game;
        state.counters["won"] = won;
        state.counters["frame_over_idle"] =
            (wall / static_cast<double>(std::max(frames, 1L))) / idle;
    }
}
BENCHMARK(AutopilotAllLevels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace cb
