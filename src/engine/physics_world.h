// The Bullet world of one scene.
//
// Colliders and bodies join the world when their object becomes active (and their component
// is enabled) and leave it when it stops being. step() moves kinematic bodies and moved
// static colliders to their transforms, steps the world by one fixed step, writes dynamic
// bodies back to their transforms, and collects the step's contacts: trigger enter, stay and
// exit (from real contact points, not only overlapping bounds) and collision enter. The scene
// dispatches them after the step. A collider that leaves the world gets no exit event.
//
// What becomes what in Bullet:
// - a collider with no RigidBody on its object or above it is static; static solids never
//   meet each other, nor kinematic bodies; a static collider moved by code is moved in Bullet
//   before the next step (and wakes the bodies resting on it);
// - the solid colliders of a body (on its object, or on children without a body of their own)
//   make its shape (one box, or a compound of them); its trigger colliders are separate
//   objects that follow the body every step, so a trigger carried by a car moves with it;
// - kinematic bodies meet dynamic bodies and triggers, not statics or each other;
// - a static trigger reports kinematic and dynamic bodies and the triggers they carry; a
//   body's trigger reports every other collider except those of its own body.
//
// Events of one step come in a fixed order: exits, then enters (trigger and collision), then
// stays, each group sorted by the ids the colliders got when they joined the world. A pair
// gets trigger_enter / collision_enter on the first step its shapes touch, trigger_stay on
// every later step they still touch, and trigger_exit on the first step they no longer do.
// Collision enter comes once per touching spell. A collider that leaves and comes back while
// still overlapping gets a new enter. add/remove/refresh may be called at any time outside
// step(), from hooks included; the Bullet side of a change is built before the next step.
#pragma once

#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/package_physics.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;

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
    Vec3 normal;             // from b towards a
    Vec3 relative_velocity;  // velocity of a minus velocity of b at the point
};

// Collision filter groups of the objects the world makes. A package adding its own objects
// to bullet() picks the group and mask of what they should meet; a plain dynamic body added
// with Bullet's defaults (group 1, mask all) meets everything. A ray cast that should hit
// only solid things uses `solid` as its mask: trigger volumes are in the trigger groups.
namespace physics_group {
inline constexpr int dynamic = 1;  // Bullet's default group
inline constexpr int static_solid = 2;
inline constexpr int kinematic = 4;
inline constexpr int static_trigger = 16;
inline constexpr int body_trigger = 32;
inline constexpr int solid = dynamic | static_solid | kinematic;
}  // namespace physics_group

class PhysicsWorld final : public PackagePhysics {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Called by the scene when the object's activity or the component's enabled flag changes.
    void add(Collider& c);
    void remove(Collider& c);
    void add(RigidBody& b);
    void remove(RigidBody& b);
    // Shape, trigger flag or kinematic flag changed. Switching a trigger flag forgets the
    // collider's current contacts without exit events, so touching pairs enter again.
    void refresh(Collider& c);
    void refresh(RigidBody& b);

    // A Bullet object made by a package (the bus chassis) that stands for `as` in contacts:
    // contacts with it are reported as `as`, which then has no Bullet object of its own. When
    // `object` is a rigid body and `as` belongs to a RigidBody, that RigidBody is `object` for
    // the world: its pose is written back to the transform after each step, a transform moved
    // by code moves it, set_kinematic switches it and velocity reads and sets it (the body's
    // frame is taken to be the object's: its origin at the transform's position). The package
    // adds `object` to bullet() and removes it itself, and detaches before deleting it.
    void attach_external(btCollisionObject& object, Collider& as) override;
    void detach_external(btCollisionObject& object) override;

    // A transform with static colliders on or under it moved (Transform calls this); the next
    // step looks at the static colliders again, and skips them while nothing of theirs moves.
    void note_fixed_moved() { ++fixed_moves_; }

    // Exactly one internal Bullet step of `dt` (the fixed step, 0.02 s).
    void step(double dt);
    const std::vector<ContactEvent>& events() const;

    // A body gets and keeps velocity once it is in the world (its object active); setting the
    // velocity of a kinematic body does nothing, it moves with its transform.
    Vec3 velocity(const RigidBody& b) const;
    void set_velocity(RigidBody& b, Vec3 v);
    Vec3 angular_velocity(const RigidBody& b) const;
    void set_angular_velocity(RigidBody& b, Vec3 v);

    btDiscreteDynamicsWorld& bullet() override;
    // The Bullet body standing for `b` (the package's when attached), or nullptr while `b` is
    // not in the world. For packages that hang actions or constraints on an engine body.
    btRigidBody* bullet_body(const RigidBody& b) override;
    // RigidBody components in the world.
    std::size_t body_count() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned fixed_moves_ = 0;
};

}  // namespace cb
