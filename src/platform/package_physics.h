// The physics hook of packages that build their own Bullet objects (the vehicle package's
// bus chassis and its raycast wheels). Game code has no use for it: it sees bodies and
// colliders through platform/physics.h.
#pragma once

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace cb {

class Collider;
class GameObject;
class RigidBody;

class PackagePhysics {
  public:
    virtual ~PackagePhysics() = default;
    // The Bullet world the package adds its objects to (and removes them from itself).
    virtual btDiscreteDynamicsWorld& bullet() = 0;
    // A Bullet object made by the package that stands for `as` in contacts: contacts with it
    // are reported as `as`. When `object` is a rigid body and `as` belongs to a RigidBody,
    // that RigidBody is `object` for the world (its pose is written back to the transform
    // after each step, a transform moved by code moves it, set_kinematic switches it). The
    // package detaches before deleting `object`.
    virtual void attach_external(btCollisionObject& object, Collider& as) = 0;
    virtual void detach_external(btCollisionObject& object) = 0;
    // The Bullet body standing for `b`, or nullptr while `b` is not in the world.
    virtual btRigidBody* bullet_body(const RigidBody& b) = 0;
};

// The physics of the scene `object` belongs to.
PackagePhysics& package_physics(GameObject& object);

}  // namespace cb
