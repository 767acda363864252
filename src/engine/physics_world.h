// The Bullet world of one scene.
//
// Colliders and bodies join the world when their object becomes active (and their component
// is enabled) and leave it when it stops being. step() moves kinematic bodies and moved
// static colliders to their transforms, steps the world by one fixed step, writes dynamic
// bodies back to their transforms, and collects the step's contacts: trigger enter, stay and
// exit (from real contact points, not only overlapping bounds) and collision enter. The scene
// dispatches them after the step. A collider that leaves the world gets no exit event.
#pragma once

#include <memory>
#include <vector>

#include "platform/math.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace cb {

class Collider;
class GameObject;
class RigidBody;

struct ContactEvent {
    enum class Kind { trigger_enter, trigger_stay, trigger_exit, collision_enter };
    Kind kind;
    Collider* a;
    Collider* b;
    Vec3 point;
    Vec3 normal;  // from b towards a
    Vec3 relative_velocity;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Called by the scene when the object's activity or the component's enabled flag changes.
    void add(Collider& c);
    void remove(Collider& c);
    void add(RigidBody& b);
    void remove(RigidBody& b);
    // Shape, trigger flag or kinematic flag changed.
    void refresh(Collider& c);
    void refresh(RigidBody& b);

    // A Bullet object made by a package (the bus chassis) that stands for `as` in contacts.
    void attach_external(btCollisionObject& object, Collider& as);
    void detach_external(btCollisionObject& object);

    void step(double dt);
    const std::vector<ContactEvent>& events() const;

    Vec3 velocity(const RigidBody& b) const;
    void set_velocity(RigidBody& b, Vec3 v);
    Vec3 angular_velocity(const RigidBody& b) const;
    void set_angular_velocity(RigidBody& b, Vec3 v);

    btDiscreteDynamicsWorld& bullet();
    std::size_t body_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cb
