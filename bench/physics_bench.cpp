// One physics step of the street world (tests/engine/physics_scenes.h): 200 static boxes,
// 40 kinematic movers moved every step, 30 trigger volumes and one dynamic box.
//
//   PhysicsStep/engine    scene objects + PhysicsWorld: movers moved through their transforms,
//                         step() with its syncing, write-back and contact events;
//   PhysicsStep/raw       the same world built directly on Bullet, movers moved on their
//                         bodies, one stepSimulation and a walk over the manifolds (what any
//                         trigger code on raw Bullet has to do);
//   PhysicsStep/ratio     both, alternately in the same loop; the counter engine_over_raw is
//                         the engine's time over raw Bullet's (target: at most 1.3).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/engine/fixture.h"
#include "../tests/engine/physics_scenes.h"
#include "engine/physics_world.h"
#include "raw_bullet.h"

namespace cb {
namespace {

using test::Street;

constexpr double kStep = 0.02;
constexpr int kWarmUpSteps = 50;

// Steps the street through scene objects. The constructor resolves the movers by name once, so the
// measured steps pay for no lookups.
class EngineStreet {
  public:
    EngineStreet() : fixture_({{"street", [](Scene& s) { Street::build(s); }}}) {
        fixture_.start();
        for (int i = 0; i < Street::kMovers; ++i)
            movers_.push_back(&fixture_.scene().find("mover" + std::to_string(i))->transform());
        // Fifty steps of 0.02 s, one simulated second, run before anything is timed. RawStreet
        // does the same, so both begin measuring at step 51.
        for (int i = 0; i < kWarmUpSteps; ++i) step();
    }

    std::size_t step() {
        // Counted up first, because the raw world is built with its movers at position 0; the
        // first step then moves them to position 1.
        ++step_;
        for (int i = 0; i < Street::kMovers; ++i)
            movers_[static_cast<std::size_t>(i)]->set_position(Street::mover_position(i, step_));
        PhysicsWorld& w = fixture_.scene().physics();
        w.step(kStep);
        return w.events().size();
    }

  private:
    test::SceneFixture fixture_;
    std::vector<Transform*> movers_;
    long step_ = 0;
};

// The same street held directly in Bullet objects. Bullet keeps raw pointers to bodies and shapes,
// so this class owns them and takes them out of the world itself.
class RawStreet {
  public:
    RawStreet() {
        namespace g = physics_group;
        world_.setGravity({0, -9.81f, 0});
        // Bullet then refreshes bounding boxes of active objects only, so the sleeping statics
        // cost nothing here in a step.
        world_.setForceUpdateAllAabbs(false);
        // Bullet's default filter pairs two objects only if each one's mask holds the other's
        // group. Solids and movers leave each other out, so they never form pairs.
        for (int i = 0; i < Street::kStatics; ++i)
            add_static(Street::static_box(i), false, g::static_solid, g::dynamic | g::body_trigger);
        for (int i = 0; i < Street::kTriggers; ++i)
            add_static(Street::trigger_box(i), true, g::static_trigger,
                       g::dynamic | g::kinematic | g::body_trigger);
        for (int i = 0; i < Street::kMovers; ++i) {
            btRigidBody& b = add_body(Street::mover_position(i, 0), Street::mover_size(), 0);
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Must come before addRigidBody: mass 0 also marks the body static, and adding a
            // static body puts it to sleep unless this state is already set. A sleeping mover
            // would keep its old bounding box.
            b.setActivationState(DISABLE_DEACTIVATION);
            world_.addRigidBody(&b, g::kinematic, g::dynamic | g::static_trigger | g::body_trigger);
            movers_.push_back(&b);
        }
        btRigidBody& crate = add_body(Street::dynamic_start(), {1, 1, 1}, 1);
        world_.addRigidBody(&crate, g::dynamic, btBroadphaseProxy::AllFilter);
        for (int i = 0; i < kWarmUpSteps; ++i) step();
    }

    // Members are destroyed in reverse order, bodies before world_, so without this the world's
    // destructor would reach freed objects.
    ~RawStreet() {
        for (auto& b : bodies_) world_.removeRigidBody(b.get());
        for (auto& o : statics_) world_.removeCollisionObject(o.get());
    }

    std::size_t step() {
        ++step_;
        for (int i = 0; i < Street::kMovers; ++i) {
            Vec3 p = Street::mover_position(i, step_);
            btTransform t = btTransform::getIdentity();
            t.setOrigin({p.x, p.y, p.z});
            // The bodies have no motion state, so Bullet takes the pose written here as it is.
            movers_[static_cast<std::size_t>(i)]->setWorldTransform(t);
        }
        // Zero substeps means one step of exactly kStep. With the default fixed step of 1/60 s,
        // 0.02 s would be 1.2 steps and the remainder would carry over.
        world_.stepSimulation(static_cast<btScalar>(kStep), 0);
        return cb::bench::touching_pairs(dispatcher_);
    }

  private:
    btBoxShape& shape(Vec3 size) {
        // Bullet takes half extents: a 1 m cube is passed as 0.5 on each axis.
        shapes_.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        return *shapes_.back();
    }

    void add_static(const Street::Box& box, bool trigger, int group, int mask) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&shape(box.size));
        btTransform t = btTransform::getIdentity();
        t.setOrigin({box.position.x, box.position.y, box.position.z});
        o->setWorldTransform(t);
        // Without contact response a trigger still gets manifolds for touching_pairs to count, but
        // pushes nothing.
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        o->setActivationState(ISLAND_SLEEPING);
        // Adding computes the bounding box, so shape and transform must be set by now; a sleeping
        // object's box is not refreshed later.
        world_.addCollisionObject(o.get(), group, mask);
        statics_.push_back(std::move(o));
    }

    btRigidBody& add_body(Vec3 at, Vec3 size, float mass) {
        btBoxShape& s = shape(size);
        btVector3 inertia(0, 0, 0);
        // A massless body keeps zero inertia. The crate, 1 kg and 1 m a side, gets 1/12 * (1 + 1),
        // about 0.167 per axis.
        if (mass > 0) s.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &s, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin({at.x, at.y, at.z});
        bodies_.push_back(std::make_unique<btRigidBody>(info));
        return *bodies_.back();
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    // Declared after the four parts it points to, so it is destroyed before them.
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btBoxShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    // Borrowed from bodies_, in mover order; the crate is not among them.
    std::vector<btRigidBody*> movers_;
    long step_ = 0;
};

void PhysicsStepEngine(benchmark::State& state) {
    EngineStreet street;
    for (auto _ : state) benchmark::DoNotOptimize(street.step());
}
BENCHMARK(PhysicsStepEngine)->Name("PhysicsStep/engine");

void PhysicsStepRaw(benchmark::State& state) {
    RawStreet street;
    for (auto _ : state) benchmark::DoNotOptimize(street.step());
}
BENCHMARK(PhysicsStepRaw)->Name("PhysicsStep/raw");

void PhysicsStepRatio(benchmark::State& state) {
    EngineStreet engine;
    RawStreet raw;
    using Clock = std::chrono::steady_clock;
    Clock::duration engine_time{}, raw_time{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(engine.step());
        // Ends the engine's interval and starts the raw one. Alternating the two spreads slow
        // changes in machine speed over both sums.
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(raw.step());
        auto t2 = Clock::now();
        engine_time += t1 - t0;
        raw_time += t2 - t1;
    }
    // Ratio of the summed times, not a mean of per-step ratios: 130 ms over 100 ms gives 1.3. The
    // floor avoids dividing by zero.
    state.counters["engine_over_raw"] =
        std::chrono::duration<double>(engine_time).count() /
        std::max(std::chrono::duration<double>(raw_time).count(), 1e-12);
}
BENCHMARK(PhysicsStepRatio)->Name("PhysicsStep/ratio");

}  // namespace
}  // namespace cb
