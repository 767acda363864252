// Scene loading against the cost of parsing its JSON with nlohmann alone, on a generated
// 5,000-object scene: 500 boxes with a BoxCollider and a Mesh, each with nine box children,
// every fifth child carrying a small behaviour with object, component, asset and list
// references. The counters give milliseconds per load and the ratio to the parse baseline
// measured in the same run; the cached load is what every scene change after the first pays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/json_fields.h"
#include "engine/memory_store.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

namespace {

using Clock = std::chrono::steady_clock;

class Spotter final : public cb::Behaviour {
  public:
    static constexpr const char* kTypeName = "Spotter";
    cb::GameObject* target = nullptr;
    cb::BoxCollider* box = nullptr;
    cb::Material* mat = nullptr;
    std::vector<cb::GameObject*> route;
    float speed = 1;
    void fields(cb::FieldVisitor& v) override {
        v("target", target);
        v("box", box);
        v("mat", mat);
        v("route", route);
        v("speed", speed);
    }
};

constexpr int kGroups = 500;
constexpr int kChildren = 9;

std::string generate_scene() {
    std::ostringstream out;
    out << "{\"objects\": [\n";
    auto box = [&](int i) {
        out << "{\"type\": \"BoxCollider\", \"size\": [1, " << 1 + i % 3 << ", 1]}, "
            << "{\"type\": \"Mesh\", \"material\": \"mat1\"}";
    };
    for (int g = 0; g < kGroups; ++g) {
        out << (g ? ",\n" : "") << "{\"name\": \"g" << g << "\", \"tag\": \"Obstacle\", "
            << "\"position\": [" << g * 2 << ", 0, " << g % 17 << "], \"rotation\": [0, " << g % 360
            << ", 0], \"components\": [";
        box(g);
        out << "], \"children\": [";
        for (int c = 0; c < kChildren; ++c) {
            out << (c ? ", " : "") << "{\"name\": \"c" << c << "\", \"position\": [0, " << c
                << ", 0], \"scale\": [0.5, 0.5, 0.5], \"components\": [";
            box(c);
            if (c % 5 == 0) {
                int other = (g * 7 + c) % kGroups;
                out << ", {\"type\": \"Spotter\", \"target\": \"g" << other << "\", \"box\": \"g"
                    << other << "/c1\", \"mat\": \"mat1\", \"route\": [\"g" << other << "/c2\", \"g"
                    << other << "/c3\", \"g" << other << "/c4\"], \"speed\": 2.5}";
            }
            out << "]}";
        }
        out << "]}";
    }
    out << "\n]}\n";
    return out.str();
}

struct Setup {
    Setup() {
        cb::register_engine_components(registry);
        registry.add<Spotter>();
        cb::RuntimeServices services;
        services.store = &store;
        runtime = std::make_unique<cb::Runtime>(std::vector<std::string>{"bench"}, services,
                                                [](cb::Runtime& rt, const std::string& n, int i) {
                                                    return std::make_unique<cb::Scene>(rt, n, i);
                                                });
        root = std::filesystem::temp_directory_path() /
               ("citybus_scene_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "content" / "scenes");
        text = generate_scene();
        std::ofstream(root / "content" / "scenes" / "bench.json", std::ios::binary) << text;
        loader =
            std::make_unique<cb::SceneLoader>(registry, runtime->asset_library(), root / "content");
        loader->load_assets_text(R"({"materials": {"mat1": {"color": [0.5, 0.5, 0.5]}}})",
                                 "assets.json");
        // The first load reads and parses the file; every timed load after it is cached.
        auto scene = loader->load(*runtime, "bench", 0);
        objects = scene->object_count();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    cb::Registry registry;
    cb::MemoryStore store;
    std::unique_ptr<cb::Runtime> runtime;
    std::unique_ptr<cb::SceneLoader> loader;
    std::filesystem::path root;
    std::string text;
    std::size_t objects = 0;
};

Setup& setup() {
    static Setup s;
    return s;
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The baseline: nlohmann's own parse of the same text, median of a few runs.
double parse_baseline_ms() {
    static const double ms = [] {
        std::vector<double> runs;
        for (int i = 0; i < 9; ++i) {
            auto t0 = Clock::now();
            auto doc = nlohmann::json::parse(setup().text);
            benchmark::DoNotOptimize(doc);
            runs.push_back(ms_since(t0));
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return ms;
}

template <class F>
void measure(benchmark::State& state, F&& once) {
    double total = 0, teardown = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto result = once();
        total += ms_since(t0);
        // Tearing down is not part of loading; it is shown apart as teardown_ms.
        state.PauseTiming();
        auto t1 = Clock::now();
        result = {};
        teardown += ms_since(t1);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    double ms = total / n;
    state.counters["ms"] = ms;
    state.counters["teardown_ms"] = teardown / n;
    state.counters["x_parse"] = ms / parse_baseline_ms();
    state.counters["objects"] = static_cast<double>(setup().objects);
}

void BM_ParseBaseline_Nlohmann(benchmark::State& state) {
    measure(state,
            [] { return std::make_unique<nlohmann::json>(nlohmann::json::parse(setup().text)); });
}
BENCHMARK(BM_ParseBaseline_Nlohmann)->Unit(benchmark::kMillisecond);

// Our parse keeps the byte offset of errors; it should cost about what nlohmann's does.
void BM_ParseWithPositions(benchmark::State& state) {
    measure(state, [] {
        return std::make_unique<nlohmann::json>(
            cb::content::parse_json(setup().text, "bench.json"));
    });
}
BENCHMARK(BM_ParseWithPositions)->Unit(benchmark::kMillisecond);

void BM_LoadCached(benchmark::State& state) {
    measure(state, [] { return setup().loader->load(*setup().runtime, "bench", 0); });
}
BENCHMARK(BM_LoadCached)->Unit(benchmark::kMillisecond);

void BM_LoadUncached(benchmark::State& state) {
    measure(state, [] {
        return setup().loader->load_text(*setup().runtime, setup().text, "bench.json", "bench", 0);
    });
}
BENCHMARK(BM_LoadUncached)->Unit(benchmark::kMillisecond);

}  // namespace
