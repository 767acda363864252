// Placeholder world: no simulation yet.
#include "engine/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics.h"

namespace cb {

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<ContactEvent> events;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::add(Collider&) {}
void PhysicsWorld::remove(Collider&) {}
void PhysicsWorld::add(RigidBody&) {}
void PhysicsWorld::remove(RigidBody&) {}
void PhysicsWorld::refresh(Collider&) {}
void PhysicsWorld::refresh(RigidBody&) {}
void PhysicsWorld::attach_external(btCollisionObject&, Collider&) {}
void PhysicsWorld::detach_external(btCollisionObject&) {}
void PhysicsWorld::step(double) {}
const std::vector<ContactEvent>& PhysicsWorld::events() const { return impl_->events; }
Vec3 PhysicsWorld::velocity(const RigidBody&) const { return {}; }
void PhysicsWorld::set_velocity(RigidBody&, Vec3) {}
Vec3 PhysicsWorld::angular_velocity(const RigidBody&) const { return {}; }
void PhysicsWorld::set_angular_velocity(RigidBody&, Vec3) {}
btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return impl_->world; }
std::size_t PhysicsWorld::body_count() const { return 0; }

}  // namespace cb
