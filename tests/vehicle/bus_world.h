// A bare Bullet world for the bus, stepped the way the engine steps a scene: one fixed
// 0.02 s step per call. A static ground box whose top face passes through the origin,
// optionally tilted, and static boxes for obstacles. Shared by the vehicle tests and the
// vehicle benchmark.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vehicle/bus_physics.h"

namespace cb::test {

constexpr float kStep = 0.02f;

class BusWorld {
  public:
    // A tilt about X: positive slopes fall away along +Z, so a bus placed with
    // ground_rotation() faces downhill.
    explicit BusWorld(float slope_deg = 0) : tilt_(btVector3(1, 0, 0), slope_deg * 0.017453292f) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btTransform ground(tilt_, btVector3(0, 0, 0));
        ground.setOrigin(ground * btVector3(0, -1, 0));
        add_box(btVector3(3000, 1, 3000), ground);
    }
    ~BusWorld() {
        bus.reset();
        for (auto& b : bodies_) world.removeRigidBody(b.get());
    }
    BusWorld(const BusWorld&) = delete;
    BusWorld& operator=(const BusWorld&) = delete;

    btQuaternion ground_rotation() const { return tilt_; }

    btRigidBody& add_box(const btVector3& half_extents, const btTransform& where) {
        shapes_.push_back(std::make_unique<btBoxShape>(half_extents));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes_.back().get());
        info.m_startWorldTransform = where;
        info.m_friction = 0.8f;
        bodies_.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies_.back().get());
        return *bodies_.back();
    }

    // The bus at the origin on the ground, facing along the ground's +Z.
    BusPhysics& add_bus(const BusDesign& design = BusDesign::city_bus()) {
        return add_bus(design, btTransform(tilt_, btVector3(0, 0, 0)));
    }
    BusPhysics& add_bus(const BusDesign& design, const btTransform& start) {
        bus = std::make_unique<BusPhysics>(world, design, start);
        return *bus;
    }

    void step() { world.stepSimulation(kStep, 0); }
    void run(float seconds) {
        for (long i = std::lround(seconds / kStep); i > 0; --i) step();
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<BusPhysics> bus;

  private:
    btQuaternion tilt_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

// Heading in degrees, 0 along +Z, increasing as the bus turns towards +X (right).
inline float heading_deg(const btTransform& t) {
    btVector3 f = t.getBasis().getColumn(2);
    return std::atan2(f.x(), f.z()) * 57.29578f;
}

// FNV-1a over the bits of everything the bus shows the world.
inline std::uint64_t state_hash(const BusPhysics& bus) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    auto mix_transform = [&mix](const btTransform& t) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) mix(t.getBasis()[r][c]);
        for (int i = 0; i < 3; ++i) mix(t.getOrigin()[i]);
    };
    mix_transform(bus.transform());
    for (int i = 0; i < 3; ++i) {
        mix(bus.body().getLinearVelocity()[i]);
        mix(bus.body().getAngularVelocity()[i]);
    }
    for (int i = 0; i < bus.wheel_count(); ++i) mix_transform(bus.wheel_transform(i));
    mix(bus.front_steer_deg());
    mix(bus.engine_rpm());
    return h;
}

}  // namespace cb::test
