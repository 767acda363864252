// Frame overhead per active behaviour with an update hook, against a baseline of a plain
// virtual call per object measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/engine/fixture.h"

namespace {

struct Ticker : cb::Behaviour {
    static constexpr const char* kTypeName = "Ticker";
    int n = 0;
    void update() override { benchmark::DoNotOptimize(++n); }
};

void BM_FrameWithUpdatingBehaviours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    cb::test::SceneFixture f({{"main", [&](cb::Scene& s) {
                                   for (int i = 0; i < count; ++i)
                                       s.add<Ticker>(s.create_object("t" + std::to_string(i)));
                               }}});
    f.start();
    f.frames(2);
    for (auto _ : state) f.runtime->frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithUpdatingBehaviours)->Arg(1000)->Arg(10000);

// The least a frame could do: one virtual call per object in a vector.
struct Plain {
    virtual ~Plain() = default;
    virtual void update() = 0;
};
struct PlainTicker final : Plain {
    int n = 0;
    void update() override { benchmark::DoNotOptimize(++n); }
};

void BM_BaselineVirtualCalls(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Plain>> v;
    v.reserve(count);
    for (int i = 0; i < count; ++i) v.push_back(std::make_unique<PlainTicker>());
    for (auto _ : state)
        for (auto& p : v) p->update();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BaselineVirtualCalls)->Arg(1000)->Arg(10000);

}  // namespace
