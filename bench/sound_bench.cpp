// The sound output's work each frame (SoundOutput::sync on OpenAL's loopback device, nothing
// mixed), in a scene the size of a level: 6000 objects in nested containers, most of them
// hidden, 40 sound sources of which 8 play, 3 of those spatial and moving.
//   taskset -c 0,1 build/.../citybus_bench --benchmark_filter=Sound
//
// BM_SoundWalkObjects is the baseline: only finding the sources by walking every object's
// components, as an output without the scene's list of sources would. BM_SoundSync is the
// whole sync (listener, the sources' gains, pitches, places and speeds); its "vs_walk"
// counter is its time over the baseline's, measured in the same run.
#ifdef CITYBUS_HAVE_DESKTOP

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "../tests/engine/fixture.h"
#include "../tests/engine/temp_dir.h"
#include "audio/sound_output.h"
#include "audio/wav_file.h"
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

}  // namespace

#endif
