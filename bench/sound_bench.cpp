// The sound output's work each frame (SoundOutput::sync on OpenAL's loopback device, nothing
// mixed), in a scene the size of a level: 6000 objects in nested containers, most of them
// hidden, 40 sound sources of which 8 play, 3 of those spatial and moving.
//   taskset -c 0,1 build/.../citybus_bench --benchmark_filter=Sound
//
// BM_SoundWalkObjects is the baseline: only finding the sources by walking every object's
// components, as an output without the scene's list of sources would. BM_SoundSync is the
// whole sync (listener, the sources' gains, pitches, places and speeds); its "vs_walk"
// counter is its time over the baseline's, measured in the same run. BM_SoundSyncLevel does
// the same on a real level.
#ifdef CITYBUS_HAVE_DESKTOP

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "../tests/app/fresh_options.h"
#include "../tests/engine/fixture.h"
#include "../tests/engine/temp_dir.h"
#include "app/core/app.h"
#include "app/hosts/headless/headless.h"
#include "app/script/script.h"
#include "audio/sound_output.h"
#include "audio/wav_file.h"
#include "citybus_paths.h"
#include "engine/scene.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/fields.h"

namespace {

struct Level {
    cb::test::TempDir dir;
    cb::SoundClip clip;
    cb::test::SceneFixture fixture;
    std::vector<cb::AudioSource*> moving;
    double walk_ns = 0;

    Level() {
        cb::WavSound s{22050, 1, std::vector<std::int16_t>(22050, 100)};
        cb::write_wav(dir / "hum.wav", s);
        clip.file = "hum.wav";
        fixture.start();
        cb::Scene& sc = fixture.scene();
        auto& cam = sc.create_object("camera");
        cam.set_tag("MainCamera");
        sc.add<cb::Camera>(cam);
        sc.activate(cam);
        int sources = 0;
        for (int c = 0; c < 60; ++c) {
            auto& container = sc.create_object("level" + std::to_string(c));
            for (int i = 0; i < 100; ++i) {
                auto& o = sc.create_object("o", &container);
                if (c < 20 && i < 2) {
                    auto& a = sc.add<cb::AudioSource>(o);
                    struct Set final : cb::FieldVisitor {
                        cb::SoundClip* clip;
                        bool spatial;
                        void visit(std::string_view n, cb::FieldRef r) override {
                            if (n == "clip") std::get<cb::AssetRef>(r).set(clip);
                            if (n == "loop") *std::get<bool*>(r) = true;
                            if (n == "spatial") *std::get<bool*>(r) = spatial;
                        }
                    } set;
                    set.clip = &clip;
                    set.spatial = sources % 3 == 0;
                    a.fields(set);
                    if (sources < 8) {
                        a.play();
                        if (set.spatial) moving.push_back(&a);
                    }
                    ++sources;
                }
            }
            sc.activate(container);
            // Most of a level waits in hidden containers.
            if (c >= 6) container.set_active(false);
        }
        fixture.frames(1);
    }
};

Level& level() {
    static Level l;
    return l;
}

int walk(const cb::GameObject& o) {
    int n = 0;
    if (!o.active_in_hierarchy()) return 0;
    for (const auto& c : o.components())
        if (dynamic_cast<const cb::AudioSource*>(c.get())) ++n;
    for (auto* child : o.children()) n += walk(*child);
    return n;
}

void BM_SoundWalkObjects(benchmark::State& state) {
    Level& l = level();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int n = 0;
        for (auto* root : l.fixture.scene().roots()) n += walk(*root);
        benchmark::DoNotOptimize(n);
    }
    l.walk_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_SoundWalkObjects);

void BM_SoundSync(benchmark::State& state) {
    Level& l = level();
    cb::SoundOutput out(l.dir.path(), {}, cb::SoundOutput::Device::loopback);
    if (!out.open()) {
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    float z = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        z += 0.1f;
        for (auto* a : l.moving) a->transform().set_position({0, 0, z});
        out.sync(*l.fixture.runtime);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(state.iterations());
    state.counters["voices"] = out.playing();
    if (l.walk_ns > 0) state.counters["vs_walk"] = ns / l.walk_ns;
}
BENCHMARK(BM_SoundSync);

// The same on pick-and-drop level 1 as a player comes to it (the engine started, the bus
// pulling away, the game's frames run between the measured syncs, not measured): "sync_us" is
// the sync, "walk_us" the baseline walk over every object of the live scenes, "sources" and
// "voices" how many there are and how many sound.
void BM_SoundSyncLevel(benchmark::State& state) {
    cb::test::TempDir dir;
    cb::Options o = cb::test::fresh_headless_options(dir.path());
    std::ostringstream out, err;
    cb::Headless headless(o, out, err);
    auto script = cb::parse_script(
        "consent accept\nwait 7.1\npress startgamee.play\nwait 7.1\nlevel pk 1\n"
        "expect scene == gameplay\nwait 1\npress gameplay.startbus\nwait 2.5\n");
    headless.at_end = [&](cb::App& app) {
        cb::Runtime& rt = app.runtime();
        cb::SoundOutput sound(CITYBUS_CONTENT_DIR, {}, cb::SoundOutput::Device::loopback);
        if (!sound.open()) return state.SkipWithError("no OpenAL loopback device");
        rt.input_state().keys["up"] = true;
        double sync_s = 0, walk_s = 0;
        std::size_t sources = 0;
        for (auto _ : state) {
            state.PauseTiming();
            app.frame(1.0 / 60);
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            sound.sync(rt);
            auto t1 = std::chrono::steady_clock::now();
            int n = 0;
            for (cb::Scene* sc : rt.live_scenes())
                for (auto* root : sc->roots()) n += walk(*root);
            benchmark::DoNotOptimize(n);
            auto t2 = std::chrono::steady_clock::now();
            sync_s += std::chrono::duration<double>(t1 - t0).count();
            walk_s += std::chrono::duration<double>(t2 - t1).count();
            sources = 0;
            for (cb::Scene* sc : rt.live_scenes()) sources += sc->audio_sources().size();
        }
        const auto it = static_cast<double>(state.iterations());
        state.counters["sync_us"] = sync_s / it * 1e6;
        state.counters["walk_us"] = walk_s / it * 1e6;
        state.counters["vs_walk"] = sync_s / walk_s;
        state.counters["sources"] = static_cast<double>(sources);
        state.counters["voices"] = sound.playing();
    };
    if (auto* e = std::get_if<cb::ScriptError>(&script))
        return state.SkipWithError(e->message.c_str());
    if (headless.run(std::get<std::vector<cb::ScriptCommand>>(script)) != 0)
        state.SkipWithError(("the level did not start: " + err.str()).c_str());
}
BENCHMARK(BM_SoundSyncLevel)->Iterations(600);

}  // namespace

#endif
