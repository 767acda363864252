// The level scene as the game runs it headless, from content/scenes/gameplay.json: pick-and-drop
// level 2 entered by the level script command, engine started, the bus driving a wide circle
// on the game controller's axes in the open south of the city (a level's volumes would end
// the drive, and the city's blocks would stop it).
//
//   LevelFrame/ratio       one frame of 0.02 s (one physics step: every behaviour's hooks, the
//                          bus, the step with its syncing and contact callbacks, the cameras,
//                          the sequences), alternately in the same loop with what a game on raw
//                          Bullet does with the same bodies (RawTwin: a world of its own holding
//                          the same shapes, groups and masks, and a bus of the vehicle package;
//                          each step it puts the kinematic objects where the level just put
//                          them, steps, and walks the contact manifolds); counters in
//                          microseconds and frame_over_raw (target: at most 1.3, and a frame
//                          under 100 us);
//   LevelThreeMinutes      180 s of game time at 60 frames a second, against 9000 raw steps of
//                          the same world measured in the same run (target: under 1 s of wall);
//   LevelSceneLoad/cold    building and waking the scene with a new loader (file parse
//                          included); /cached with the loader's kept document, as every level
//                          change after the first pays (target: under 50 ms); /preloaded with
//                          a new loader that read the files in the background first, as the
//                          app does while its start screen and menu show (so the first level
//                          pays what later ones do); all against nlohmann's parse of the
//                          scene's three files in the same run.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "../tests/app/fresh_options.h"
#include "app/core/app.h"
#include "app/core/game_registry.h"
#include "app/hosts/headless/headless.h"
#include "citybus_paths.h"
#include "engine/physics_world.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "platform/vehicle.h"
#include "raw_bullet.h"
#include "vehicle/bus_physics.h"

namespace cb {
namespace {

using Clock = std::chrono::steady_clock;

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("citybus-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The level running headless with the bus driving.
class DrivingLevel {
  public:
    DrivingLevel() : headless_(options(), out_, err_) {
        for (const char* line : {"level pk 2", "press gameplay.startbus", "wait 2.1", "gear D"})
            if (headless_.run_line(line) != 0)
                throw std::runtime_error(std::string(line) + ": " + err_.str());
        GameObject& bus = *app().runtime().scene().find("Bus");
        bus.transform().set_position(
            bus.get_component<BusController>()->object_position_for({0, 0, -300}, {}));
        bus.transform().set_rotation({});
        bus_ = bus.get_component<BusController>();
        throttle_ = &app().runtime().input_state().axes["Throttle"];
        app().runtime().input_state().axes["Horizontal"] = 0.25f;
        // Up to speed and into the circle before anything is measured.
        for (int i = 0; i < 500; ++i) frame();
    }
    App& app() { return *headless_.app(); }
    BusController& bus() { return *bus_; }
    // The driver holds 30 km/h, which keeps the circle some 50 m across.
    void frame(double dt = 0.02) {
        *throttle_ = bus_->speed_kmh() < 30 ? 0.5f : 0.0f;
        app().frame(dt);
    }
    btDiscreteDynamicsWorld& world() { return app().runtime().scene().physics().bullet(); }

  private:
    Options options() { return test::fresh_headless_options(dir_.path); }
    TempDir dir_;
    std::ostringstream out_, err_;
    Headless headless_;
    BusController* bus_ = nullptr;
    float* throttle_ = nullptr;
};

// The level's Bullet objects copied into a world of their own, as a game written straight on
// Bullet would hold them: the same shapes (shared), poses, flags, groups and masks, and the same
// pair filter (which reads the user pointers the copies share); the bus is a second bus of the
// vehicle package on the same inputs. What moves kinematically in the level is moved here to
// where the level put it, each step, as such a game would move its traffic.
class RawTwin {
  public:
    RawTwin(btDiscreteDynamicsWorld& level, BusPhysics& bus) : level_bus_(bus) {
        world_.setGravity(level.getGravity());
        world_.setForceUpdateAllAabbs(false);
        broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(
            level.getBroadphase()->getOverlappingPairCache()->getOverlapFilterCallback());
        btCollisionObjectArray& all = level.getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            const btCollisionObject* o = all[i];
            if (o == &bus.body()) continue;
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            std::unique_ptr<btCollisionObject> copy;
            if (const btRigidBody* r = btRigidBody::upcast(o)) {
                const btScalar inv = r->getInvMass();
                btRigidBody::btRigidBodyConstructionInfo info(
                    inv > 0 ? 1 / inv : 0, nullptr,
                    const_cast<btCollisionShape*>(r->getCollisionShape()), r->getLocalInertia());
                auto body = std::make_unique<btRigidBody>(info);
                body->setDamping(r->getLinearDamping(), r->getAngularDamping());
                body->setLinearVelocity(r->getLinearVelocity());
                body->setAngularVelocity(r->getAngularVelocity());
                copy = std::move(body);
            } else {
                copy = std::make_unique<btCollisionObject>();
                copy->setCollisionShape(const_cast<btCollisionShape*>(o->getCollisionShape()));
            }
            copy->setWorldTransform(o->getWorldTransform());
            copy->setCollisionFlags(o->getCollisionFlags());
            copy->forceActivationState(o->getActivationState());
            copy->setUserIndex(o->getUserIndex());
            copy->setUserPointer(o->getUserPointer());
            if (auto* body = btRigidBody::upcast(copy.get()))
                world_.addRigidBody(body, proxy->m_collisionFilterGroup,
                                    proxy->m_collisionFilterMask);
            else
                world_.addCollisionObject(copy.get(), proxy->m_collisionFilterGroup,
                                          proxy->m_collisionFilterMask);
            if (o->isKinematicObject()) movers_.emplace_back(o, copy.get());
            objects_.push_back(std::move(copy));
        }
        bus_ = std::make_unique<BusPhysics>(world_, bus.design(), bus.transform());
        bus_->body().setLinearVelocity(bus.body().getLinearVelocity());
        bus_->body().setAngularVelocity(bus.body().getAngularVelocity());
        bus_->set_engine_running(true);
        bus_->set_gear_direction(0);
    }
    ~RawTwin() {
        bus_.reset();
        for (auto& o : objects_) world_.removeCollisionObject(o.get());
    }

    // One step: traffic moved, the driver's inputs, the step, then what touches what (the
    // level reacts to its volumes).
    std::size_t step() {
        for (auto [from, to] : movers_) to->setWorldTransform(from->getWorldTransform());
        bus_->set_throttle(bus_->speed_kmh() < 30 ? 0.5f : 0.0f);
        bus_->set_steer(level_bus_.steer());
        world_.stepSimulation(0.02f, 0);
        return cb::bench::touching_pairs(dispatcher_);
    }

  private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    BusPhysics& level_bus_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<std::pair<const btCollisionObject*, btCollisionObject*>> movers_;
    std::unique_ptr<BusPhysics> bus_;
};

void BM_LevelFrame(benchmark::State& state) {
    DrivingLevel level;
    RawTwin raw(level.world(), *level.bus().physics());
    double frame_us = 0, raw_us = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        level.frame();
        frame_us += us_since(t0);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(raw.step());
        raw_us += us_since(t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame_us / n;
    state.counters["raw_us"] = raw_us / n;
    state.counters["frame_over_raw"] = frame_us / raw_us;
}
BENCHMARK(BM_LevelFrame)->Name("LevelFrame/ratio")->Iterations(20000);

void BM_LevelThreeMinutes(benchmark::State& state) {
    DrivingLevel level;
    RawTwin raw(level.world(), *level.bus().physics());
    double frames_ms = 0, raw_ms = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 180 * 60; ++i) level.frame(1.0 / 60);
        frames_ms += us_since(t0) / 1000;
        auto t1 = Clock::now();
        for (int i = 0; i < 180 * 50; ++i) benchmark::DoNotOptimize(raw.step());
        raw_ms += us_since(t1) / 1000;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = frames_ms / n;
    state.counters["raw_ms"] = raw_ms / n;
    state.counters["over_raw"] = frames_ms / raw_ms;
}
BENCHMARK(BM_LevelThreeMinutes)
    ->Name("LevelThreeMinutes")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

double parse_baseline_us() {
    const std::filesystem::path dir = std::filesystem::path(CITYBUS_CONTENT_DIR) / "scenes";
    // The scene file and the files it includes, as the loader reads them.
    std::vector<std::string> names{"gameplay"};
    {
        std::ifstream in(dir / "gameplay.json");
        for (const auto& part : nlohmann::json::parse(in).value("include", nlohmann::json::array()))
            names.push_back(part.get<std::string>());
    }
    auto t0 = Clock::now();
    for (const auto& name : names) {
        std::ifstream in(dir / (name + ".json"));
        std::stringstream text;
        text << in.rdbuf();
        benchmark::DoNotOptimize(nlohmann::json::parse(text.str()));
    }
    return us_since(t0);
}

enum LoadKind { kCold = 0, kCached = 1, kPreloaded = 2 };

void BM_LevelSceneLoad(benchmark::State& state) {
    const auto kind = static_cast<LoadKind>(state.range(0));
    const bool cold = kind != kCached;
    DrivingLevel level;
    Runtime& rt = level.app().runtime();
    Registry registry;
    register_engine_components(registry);
    register_game(registry);
    auto make_loader = [&] {
        return std::make_unique<SceneLoader>(registry, rt.asset_library(), CITYBUS_CONTENT_DIR);
    };
    auto kept = make_loader();
    double load_us = 0, parse_us = 0;
    for (auto _ : state) {
        std::unique_ptr<SceneLoader> fresh;
        if (kind == kPreloaded) {
            state.PauseTiming();
            fresh = make_loader();
            fresh->preload({"gameplay"});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        if (kind == kCold) fresh = make_loader();
        auto scene = (cold ? *fresh : *kept).load(rt, "gameplay", 3);
        scene->wake();
        load_us += us_since(t0);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
        parse_us += parse_baseline_us();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load_us / n / 1000;
    state.counters["parse_ms"] = parse_us / n / 1000;
    state.counters["load_over_parse"] = load_us / parse_us;
}
BENCHMARK(BM_LevelSceneLoad)
    ->Name("LevelSceneLoad/cold")
    ->Arg(0)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelSceneLoad)
    ->Name("LevelSceneLoad/cached")
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelSceneLoad)
    ->Name("LevelSceneLoad/preloaded")
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cb
