// Frames per second of the desktop renderer at 1280x720, each frame finished with glFinish,
// on whatever OpenGL the machine has (Mesa's software renderer, llvmpipe, on a server).
// Run pinned to the two cores of the smallest machine:
//   taskset -c 0,1 build/.../citybus_bench --benchmark_filter=Render
//
// BM_RenderSkyAndHud/1 is the baseline: the sky and a level's on-screen controls, no city
// (/0: the sky alone).
// BM_RenderCity drives a camera through a street grid of thousands of boxes (the size of a
// level's city, with its draw distance) under the same controls; its "vs_hud" counter is its
// frame time over the baseline's, measured in the same run. Arg 0 keeps glibc's heap
// defaults, arg 1 raises the trim threshold as the game does at start-up (run /0 first: the
// setting lasts for the process). BM_RenderPlayerFrame draws the whole frame of a level (the
// levels a player sees by day, night and evening, and parking), game frames included. "peak_MB" is
// the process's peak resident memory; "cpu_ms" the CPU time of all threads per frame, which other
// load on the machine hardly changes (two cores give at most 2000 / cpu_ms frames a second).
#ifdef CITYBUS_HAVE_DESKTOP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

#include "../tests/app/fresh_options.h"
#include "../tests/engine/fixture.h"
#include "../tests/engine/temp_dir.h"
#include "process_usage.h"
// The older layout of the app's folder, so that this file also builds on an earlier tree and
// the two can be measured side by side.
#if __has_include("app/core/app.h")
#include "app/core/app.h"
#include "app/hosts/desktop/desktop_front_end.h"
#include "app/hosts/desktop/desktop_minimap.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#else
#include "app/app.h"
#include "app/desktop_front_end.h"
#include "app/desktop_minimap.h"
#include "app/desktop_overlay.h"
#include "app/desktop_window.h"
#include "app/headless.h"
#include "app/script.h"
#endif
#if __has_include("citybus_paths.h")
#include "citybus_paths.h"
#endif
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"
#include "state/shared_state.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Gl {
    std::unique_ptr<cb::DesktopWindow> window;
    std::unique_ptr<cb::render::OffscreenTarget> target;
    std::string error;
};

Gl& gl() {
    static Gl g = [] {
        cb::one_heap_for_all_threads();  // as the game does before its window
        Gl out;
        out.window = cb::DesktopWindow::open({64, 64, false, false, true}, out.error);
        if (out.window) out.target = std::make_unique<cb::render::OffscreenTarget>(kWidth, kHeight);
        return out;
    }();
    return g;
}

using cb::bench::cpu_seconds;
using cb::bench::peak_mb;

// The assets of the bench scenes; they outlive every scene.
struct Palette {
    cb::Material road, ground, trunk, leaves, bus, glass;
    std::vector<cb::Material> buildings;
    cb::Texture asphalt, grass;
    cb::Sprite button, pedal, wheel, panel;
    Palette() {
        asphalt.checker = 8;
        asphalt.color = {0.3f, 0.3f, 0.32f, 1};
        grass.checker = 16;
        grass.color = {0.35f, 0.6f, 0.3f, 1};
        road.set_main_texture(&asphalt);
        road.tiling = {1, 20};
        ground.set_main_texture(&grass);
        ground.tiling = {40, 40};
        trunk.color = {0.45f, 0.3f, 0.2f, 1};
        leaves.color = {0.2f, 0.55f, 0.25f, 1};
        bus.color = {0.95f, 0.75f, 0.1f, 1};
        glass.color = {0.5f, 0.7f, 0.9f, 0.6f};
        glass.transparent = true;
        const cb::Color tones[] = {{0.8f, 0.75f, 0.7f, 1},   {0.6f, 0.65f, 0.7f, 1},
                                   {0.85f, 0.55f, 0.45f, 1}, {0.9f, 0.9f, 0.85f, 1},
                                   {0.5f, 0.55f, 0.6f, 1},   {0.75f, 0.7f, 0.55f, 1}};
        for (auto c : tones) {
            buildings.emplace_back();
            buildings.back().color = c;
        }
        button.color = {0.98f, 0.62f, 0.1f, 1};
        pedal.icon = "pedal";
        wheel.icon = "wheel";
        panel.color = {0.08f, 0.12f, 0.2f, 0.8f};
    }
};

cb::GameObject& box(cb::Scene& s, const char* shape, cb::Material* m, cb::Vec3 at, cb::Vec3 size,
                    cb::GameObject* parent = nullptr) {
    auto& o = s.create_object(shape, parent);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(size);
    auto& r = s.add<cb::MeshRenderer>(o);
    r.shape = shape;
    r.material = m;
    return o;
}

// A level's on-screen controls: pedals, steering wheel, a row of cockpit buttons, labels.
void hud(cb::Scene& s, Palette& p) {
    auto& c = s.create_object("hud");
    s.add<cb::Canvas>(c);
    auto element = [&](cb::Vec2 anchor, cb::Vec2 pos, cb::Vec2 size, cb::Sprite* sprite,
                       const char* text, bool button) {
        auto& o = s.create_object("e", &c);
        auto& r = s.add<cb::Rect>(o);
        r.anchor_min = r.anchor_max = anchor;
        r.position = pos;
        r.size = size;
        s.add<cb::Image>(o).sprite = sprite;
        if (button) s.add<cb::Button>(o);
        if (text) {
            auto& l = s.create_object("t", &o);
            auto& lr = s.add<cb::Rect>(l);
            lr.anchor_min = {0, 0};
            lr.anchor_max = {1, 1};
            lr.size = {0, 0};
            auto& label = s.add<cb::Label>(l);
            label.text = text;
            label.font_size = 30;
        }
        return &o;
    };
    element({1, 0}, {-120, 140}, {140, 220}, &p.pedal, nullptr, true);
    element({1, 0}, {-280, 110}, {130, 160}, &p.pedal, nullptr, true);
    element({0, 0}, {200, 200}, {300, 300}, &p.wheel, nullptr, false)
        ->get_component<cb::Rect>()
        ->rotation = 25;
    const char* names[] = {"START", "HORN", "LIGHT", "CAM", "MIRROR", "PAUSE"};
    for (int i = 0; i < 6; ++i)
        element({1, 1}, {-90.0f - i * 150.0f, -70}, {130, 70}, &p.button, names[i], true);
    element({0.5f, 1}, {0, -60}, {420, 70}, &p.panel, "Level 1   300 coins", false);
}

// A city of `blocks` x `blocks` blocks, each with buildings on its four sides and trees.
void city(cb::Scene& s, Palette& p, int blocks) {
    const float block = 40, street = 12;
    float span = blocks * (block + street);
    box(s, "plane", &p.ground, {span / 2, 0, span / 2}, {span + 200, 1, span + 200});
    int n = 0;
    for (int bx = 0; bx < blocks; ++bx)
        for (int bz = 0; bz < blocks; ++bz) {
            float x0 = bx * (block + street), z0 = bz * (block + street);
            box(s, "plane", &p.road, {x0 - street / 2, 0.02f, z0 + block / 2},
                {street, 1, block + street});
            for (int k = 0; k < 4; ++k)
                for (int side = 0; side < 2; ++side) {
                    float h = 6.0f + static_cast<float>((n * 7919) % 23);
                    float along = 5 + k * 10.0f;
                    cb::Vec3 at = side ? cb::Vec3{x0 + along, h / 2, z0 + 5}
                                       : cb::Vec3{x0 + 5, h / 2, z0 + along};
                    box(s, "box", &p.buildings[static_cast<std::size_t>(n % 6)], at, {8, h, 8});
                    ++n;
                }
            auto& tree = s.create_object("tree");
            tree.transform().set_local_position({x0 + block / 2, 0, z0 + block / 2});
            box(s, "cylinder", &p.trunk, {0, 1.5f, 0}, {0.5f, 3, 0.5f}, &tree);
            box(s, "sphere", &p.leaves, {0, 4, 0}, {3, 3, 3}, &tree);
        }
}

void bus(cb::Scene& s, Palette& p, cb::GameObject*& out) {
    out = &s.create_object("bus");
    box(s, "box", &p.bus, {0, 1.8f, 0}, {2.6f, 3, 11}, out);
    box(s, "box", &p.glass, {0, 2.4f, 0}, {2.65f, 1.2f, 10}, out);
    for (float z : {-3.5f, 3.5f})
        for (float x : {-1.3f, 1.3f}) {
            auto& w = box(s, "cylinder", &p.trunk, {x, 0.5f, z}, {1, 0.4f, 1}, out);
            w.transform().set_local_euler({0, 0, 90});
        }
}

void run_frames(benchmark::State& state, cb::Runtime& rt, cb::render::Renderer& r,
                cb::GameObject* bus, cb::GameObject* cam, double* frame_seconds) {
    rt.input_state().screen = {kWidth, kHeight};
    float z = 30;
    auto frame = [&] {
        // Drive along a street: the bus moves, the camera follows, the view changes.
        z += 0.25f;
        if (z > 900) z = 30;
        if (bus) bus->transform().set_local_position({-6, 0, z});
        if (cam) cam->transform().set_local_position({-6, 5, z - 14});
        rt.frame(1.0 / 60);
        r.render(rt, kWidth, kHeight, gl().target->id());
        glFinish();
    };
    for (int i = 0; i < 5; ++i) frame();
    auto start = std::chrono::steady_clock::now();
    double cpu_start = cpu_seconds();
    for (auto _ : state) frame();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_ms"] =
        (cpu_seconds() - cpu_start) * 1000 / static_cast<double>(state.iterations());
    if (frame_seconds) *frame_seconds = secs / static_cast<double>(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak_mb();
    state.counters["meshes"] = r.stats().meshes;
    state.counters["drawn"] = r.stats().drawn;
    state.counters["draw_calls"] = r.stats().draw_calls;
}

double baseline_frame_seconds = 0;

void BM_RenderSkyAndHud(benchmark::State& state) {
    if (!gl().window) return state.SkipWithError(("no OpenGL: " + gl().error).c_str());
    Palette p;
    cb::GameObject* cam = nullptr;
    cb::test::SceneFixture f({{"main", [&](cb::Scene& s) {
                                   cam = &s.create_object("camera");
                                   cam->set_tag("MainCamera");
                                   s.add<cb::Camera>(*cam).far_clip = 250;
                                   if (state.range(0)) hud(s, p);
                               }}});
    f.start();
    cb::render::Renderer r(CITYBUS_CONTENT_DIR, {});
    run_frames(state, *f.runtime, r, nullptr, cam,
               state.range(0) ? &baseline_frame_seconds : nullptr);
}

void BM_RenderCity(benchmark::State& state) {
    if (!gl().window) return state.SkipWithError(("no OpenGL: " + gl().error).c_str());
    if (state.range(0) == 1) cb::keep_freed_memory();
    Palette p;
    cb::GameObject *cam = nullptr, *the_bus = nullptr;
    cb::test::SceneFixture f({{"main", [&](cb::Scene& s) {
                                   city(s, p, 18);
                                   bus(s, p, the_bus);
                                   cam = &s.create_object("camera");
                                   cam->set_tag("MainCamera");
                                   cam->transform().set_local_euler({12, 0, 0});
                                   s.add<cb::Camera>(*cam).far_clip = 250;
                                   hud(s, p);
                               }}});
    f.start();
    cb::render::Renderer r(CITYBUS_CONTENT_DIR, {});
    double secs = 0;
    run_frames(state, *f.runtime, r, the_bus, cam, &secs);
    if (baseline_frame_seconds > 0) state.counters["vs_hud"] = secs / baseline_frame_seconds;
}

// The frame a player sees in a level, drawn as the game draws it: the scene through the
// level's cameras (the mirror's too), the HUD, the banners and the minimap. Args: mode (1
// pick-and-drop, 2 parking), level and graphics quality (-1: chosen by the first frames, as on
// a player's first start; 0 medium, 1 low, 2 high). The game is entered the way a player comes, the
// engine started and the throttle held, so the bus drives up its route while the frames are
// measured. "fps" is the median frame's.
void BM_RenderPlayerFrame(benchmark::State& state) {
    if (!gl().window) return state.SkipWithError(("no OpenGL: " + gl().error).c_str());
    cb::keep_freed_memory();
    cb::test::TempDir dir;
    cb::Options o = cb::test::fresh_headless_options(dir.path());
    std::ostringstream out, err;
    cb::Headless headless(o, out, err);
    const cb::Vec2 screen{kWidth, kHeight};
    headless.environment().ads.screen_width_dp =
        static_cast<int>(screen.x / cb::pixels_per_dp(screen));
    const bool parking = state.range(0) == 2;
    // A quality of -1 is the one the first frames choose; 0..2 a stored one.
    const std::string quality = state.range(2) < 0 ? ""
                                                   : "store set graphics_quality " +
                                                         std::to_string(state.range(2)) +
                                                         "\nstore set graphics_measured 1\n";
    auto script = cb::parse_script(
        quality +
        "store set help_seen 1\nconsent accept\nwait 7.1\npress startgamee.play\nwait 7.1\nlevel " +
        std::string(parking ? "pr " : "pk ") + std::to_string(state.range(1)) +
        "\nexpect scene == gameplay\nwait 1\npress gameplay.startbus\nwait 2.5\n");
    bool ran = false;
    headless.at_end = [&](cb::App& app) {
        cb::Runtime& rt = app.runtime();
        rt.input_state().screen = screen;
        rt.input_state().keys["up"] = true;
        cb::render::Renderer r(CITYBUS_CONTENT_DIR, {});
        cb::DesktopOverlay overlay(app.ad_sdk(), app.consent());
        auto frame = [&] {
            app.frame(1.0 / 60);
            r.render(rt, kWidth, kHeight, gl().target->id(), [&](cb::render::UiBatch& b) {
                cb::draw_minimaps(b, rt, screen);
                overlay.draw(b, r.font(), screen);
            });
            glFinish();
        };
        // The first frames make what the level needs on the GPU and choose the quality.
        for (int i = 0; i < 60; ++i) frame();
        std::vector<double> times;
        double redrawn = 0;
        double cpu_start = cpu_seconds();
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            frame();
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            if constexpr (requires { r.ui_redrawn_pixels(); }) redrawn += r.ui_redrawn_pixels();
        }
        // The share of the screen's pixels the UI was drawn again in, on average.
        state.counters["ui_redrawn"] =
            redrawn / (static_cast<double>(state.iterations()) * kWidth * kHeight);
        state.counters["cpu_ms"] =
            (cpu_seconds() - cpu_start) * 1000 / static_cast<double>(state.iterations());
        std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2),
                         times.end());
        state.counters["fps"] = 1.0 / times[times.size() / 2];
        state.counters["peak_MB"] = peak_mb();
        state.counters["drawn"] = r.stats().drawn;
        state.counters["draw_calls"] = r.stats().draw_calls;
        // The graphics quality the first frames chose (a renderer without one: 0).
        state.counters["quality"] = [](auto& renderer) {
            if constexpr (requires { renderer.quality(); })
                return renderer.quality();
            else
                return 0;
        }(r);
        ran = true;
    };
    int status = headless.run(std::get<std::vector<cb::ScriptCommand>>(script));
    if (!ran || status != 0)
        state.SkipWithError(("the level did not come up: " + err.str()).c_str());
}

// The renderer's start (font, icons, shaders) before the first frame can draw: /0 makes the
// font's glyphs, /1 reads them from the cache a first start left in the data directory.
void BM_RendererStart(benchmark::State& state) {
    if (!gl().window) return state.SkipWithError(("no OpenGL: " + gl().error).c_str());
    cb::test::TempDir dir;
    if (state.range(0)) cb::render::Renderer warm(CITYBUS_CONTENT_DIR, {}, dir.path());
    for (auto _ : state) {
        cb::render::Renderer r(CITYBUS_CONTENT_DIR, {}, state.range(0) ? dir.path() : "");
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_RendererStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSkyAndHud)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK(BM_RenderCity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_RenderPlayerFrame)
    ->ArgNames({"mode", "level", "quality"})
    ->ArgsProduct({{1}, {1, 2, 4, 10}, {-1, 0, 1}})
    ->ArgsProduct({{2}, {10}, {-1, 0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4);

#endif
