// Cost of the bus in a physics step, against a baseline measured in the same run: the same
// world with a plain 12 t box resting where the bus stands. Read the bus cases as ratios to
// BM_WorldStep_Baseline.
#include <benchmark/benchmark.h>

#include "../tests/vehicle/bus_world.h"

namespace cb::test {
namespace {

void BM_WorldStep_Baseline(benchmark::State& state) {
    BusWorld w;
    btBoxShape shape(btVector3(1.275f, 1.6f, 6.0f));
    btVector3 inertia;
    shape.calculateLocalInertia(12000, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(12000, nullptr, &shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(0, 1.6f, 0));
    btRigidBody box(info);
    box.setActivationState(DISABLE_DEACTIVATION);
    w.world.addRigidBody(&box);
    for (auto _ : state) w.step();
    w.world.removeRigidBody(&box);
}
BENCHMARK(BM_WorldStep_Baseline);

void BM_WorldStep_BusAtRest(benchmark::State& state) {
    BusWorld w;
    w.add_bus();
    for (auto _ : state) w.step();
}
BENCHMARK(BM_WorldStep_BusAtRest);

// Driving in circles under full throttle: every wheel rolling, steering and gripping.
void BM_WorldStep_BusDriving(benchmark::State& state) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    bus.set_throttle(1);
    bus.set_steer(0.5f);
    w.run(5);
    for (auto _ : state) w.step();
}
BENCHMARK(BM_WorldStep_BusDriving);

}  // namespace
}  // namespace cb::test
