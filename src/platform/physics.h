// Rigid bodies, colliders and the contacts the physics step reports.
//
// An object with a RigidBody is simulated (dynamic) or moved by code (kinematic); colliders
// on the object and on its children without a body of their own make up its shape. A collider
// with no body above it is static. A trigger collider reports overlaps instead of pushing.
// Contacts found in a physics step are delivered after the step, to the behaviours of both
// objects (and of the body's object when the collider is a child part), while both are active.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace cb {

class RigidBody;

class Collider : public Component {
  public:
    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool on);
    Vec3 center() const { return center_; }
    // The body this collider belongs to (on its object or a parent), or nullptr when static.
    RigidBody* attached_rigidbody() const;
    void fields(FieldVisitor& v) override;

  protected:
    void on_enabled_changed() override;
    Vec3 center_{};
    bool is_trigger_ = false;

  private:
    // Components are never taken off an object one by one, and objects never change parents,
    // so the answer holds until a component is added somewhere.
    mutable RigidBody* body_ = nullptr;
    mutable unsigned body_looked_up_ = 0;  // components_added() then; 0: never
};

class BoxCollider final : public Collider {
  public:
    static constexpr const char* kTypeName = "BoxCollider";
    Vec3 size() const { return size_; }
    void set_size(Vec3 s);
    void fields(FieldVisitor& v) override;

  private:
    Vec3 size_{1, 1, 1};
};

class RigidBody final : public Component {
  public:
    static constexpr const char* kTypeName = "RigidBody";
    float mass() const { return mass_; }
    bool use_gravity() const { return use_gravity_; }
    // Linear drag as designers set it: velocity loses drag x dt of itself each step.
    float drag() const { return drag_; }
    bool is_kinematic() const { return kinematic_; }
    // A kinematic body follows its transform and pushes dynamic bodies without being pushed.
    void set_kinematic(bool on);
    // World-space velocity in metres per second; angular velocity in degrees per second.
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(Vec3 v);
    void fields(FieldVisitor& v) override;

  private:
    void on_enabled_changed() override;
    float mass_ = 1;
    bool kinematic_ = false;
    bool use_gravity_ = true;
    float drag_ = 0;
};

struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject& game_object() const { return collider->game_object(); }
    Vec3 point;   // a contact point in world space
    Vec3 normal;  // from the other object towards this one
    Vec3 relative_velocity;
};

}  // namespace cb
