// What a player waits for before the game shows anything: from the start of the game to its
// first frame presented, on the desktop renderer at 1280x720 (a hidden window, as the render
// benchmark opens), done the way the desktop host does it: the app (content read, the save
// opened, the launch scene loaded), the renderer, the sound, one frame run and drawn, glFinish.
// /0 is a first start on an empty data directory (no glyph cache, no save), /1 a second start
// on the directory a first start left. Run pinned to two cores:
//   taskset -c 0,1 build/.../citybus_bench --benchmark_filter=FirstFrame
// The time is the median start's ("ms"); the phases are counters, each the median of its own
// ("app_ms" the app and its first scene, "renderer_ms", "sound_ms", "frame_ms" the frame run
// and drawn); "cpu_ms" is the CPU time of all threads for the whole start, and "window_ms" what
// opening the window and its GL context took once, before any of it.
#ifdef CITYBUS_HAVE_DESKTOP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/temp_dir.h"
#include "app/core/app.h"
#include "app/core/host.h"
#include "app/core/loop.h"
#include "app/hosts/desktop/desktop_front_end.h"
#include "app/hosts/desktop/desktop_minimap.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "audio/sound_output.h"
#include "citybus_paths.h"
#include "process_usage.h"
#include "render/gl.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

struct Window {
    std::unique_ptr<cb::DesktopWindow> window;
    std::unique_ptr<cb::render::OffscreenTarget> target;
    std::string error;
    double open_ms = 0;
};

Window& window() {
    static Window w = [] {
        cb::one_heap_for_all_threads();  // as the game does before its window
        cb::keep_freed_memory();
        Window out;
        auto t0 = Clock::now();
        out.window = cb::DesktopWindow::open({kWidth, kHeight, false, false, true}, out.error);
        if (out.window) out.target = std::make_unique<cb::render::OffscreenTarget>(kWidth, kHeight);
        out.open_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return out;
    }();
    return w;
}

using cb::bench::cpu_seconds;

// The desktop host's clock and pump without a window's events: one frame of 1/60 s.
class StartHost final : public cb::Host {
  public:
    double frame_seconds() override { return 1.0 / 60; }
    Next pump(cb::Loop&) override { return Next::frame; }
    void app_started(cb::App& app) override { app.start(); }
};

using Phases = std::map<std::string, double>;

// One start of the game on `data_dir`, to the first frame drawn; the phases in milliseconds.
Phases start_game(const std::filesystem::path& data_dir) {
    Phases ms;
    auto t0 = Clock::now();
    double cpu0 = cpu_seconds();
    auto mark = [&, last = t0](const char* phase) mutable {
        auto now = Clock::now();
        ms[phase] = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
    };
    StartHost host;
    cb::Loop loop(host, {data_dir, CITYBUS_CONTENT_DIR});
    loop.launch();
    mark("app_ms");
    cb::Runtime& rt = loop.app()->runtime();
    auto log = [&rt](const std::string& m) { rt.device().log_error(m); };
    cb::render::Renderer renderer(CITYBUS_CONTENT_DIR, log, data_dir);
    mark("renderer_ms");
    cb::SoundOutput sound(CITYBUS_CONTENT_DIR, log);
    mark("sound_ms");
    cb::DesktopOverlay overlay(loop.app()->ad_sdk(), loop.app()->consent());
    const cb::Vec2 screen{kWidth, kHeight};
    rt.input_state().screen = screen;
    loop.app()->frame(host.frame_seconds());
    sound.sync(rt);
    renderer.render(rt, kWidth, kHeight, window().target->id(), [&](cb::render::UiBatch& b) {
        cb::draw_minimaps(b, rt, screen);
        overlay.draw(b, renderer.font(), screen);
        cb::draw_notice(b, renderer.font(), rt.notice(), screen);
    });
    glFinish();
    mark("frame_ms");
    ms["ms"] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ms["cpu_ms"] = (cpu_seconds() - cpu0) * 1000;
    return ms;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_FirstFrame(benchmark::State& state) {
    if (!window().window) return state.SkipWithError(("no OpenGL: " + window().error).c_str());
    const bool second_start = state.range(0) == 1;
    std::map<std::string, std::vector<double>> runs;
    for (auto _ : state) {
        cb::test::TempDir dir;
        if (second_start) start_game(dir.path());
        Phases p = start_game(dir.path());
        state.SetIterationTime(p["ms"] / 1000);
        for (auto& [name, value] : p) runs[name].push_back(value);
    }
    for (auto& [name, values] : runs) state.counters[name] = median(values);
    state.counters["window_ms"] = window().open_ms;
}

}  // namespace

BENCHMARK(BM_FirstFrame)
    ->ArgName("second_start")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

#endif
