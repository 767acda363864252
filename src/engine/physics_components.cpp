/*
 * Holds the settings of colliders and rigid bodies and passes changes on to the scene's physics
 * world. A setter stores its value and, if the component is active, asks for a refresh, which the
 * world carries out before its next step. Velocities are not stored here but read from and written
 * to the world.
 */
#include "engine/physics_world.h"
#include "engine/scene.h"
#include "platform/fields.h"
#include "platform/physics.h"

namespace cb {

PackagePhysics& package_physics(GameObject& object) {
    return object.scene().physics();
}

void Collider::fields(FieldVisitor& v) {
    v("center", center_);
    v("is_trigger", is_trigger_);
}

void Collider::set_trigger(bool on) {
    if (is_trigger_ == on) return;
    is_trigger_ = on;
    if (is_active_and_enabled()) game_object().scene().physics().refresh(*this);
}

RigidBody* Collider::attached_rigidbody() const {
    // The result, even a null one, is kept until the count of added components changes.
    if (body_looked_up_ == Scene::components_added()) return body_;
    body_ = nullptr;
    // The nearest body wins, starting with the collider's own object.
    for (GameObject* o = &game_object(); o && !body_; o = o->parent())
        body_ = o->get_component<RigidBody>();
    body_looked_up_ = Scene::components_added();
    return body_;
}

void Collider::on_enabled_changed() {}

void BoxCollider::fields(FieldVisitor& v) {
    Collider::fields(v);
    v("size", size_);
}

void BoxCollider::set_size(Vec3 s) {
    if (size_ == s) return;
    size_ = s;
    if (is_active_and_enabled()) game_object().scene().physics().refresh(*this);
}

void RigidBody::fields(FieldVisitor& v) {
    v("mass", mass_);
    v("is_kinematic", kinematic_);
    v("use_gravity", use_gravity_);
    v("drag", drag_);
}

void RigidBody::set_kinematic(bool on) {
    if (kinematic_ == on) return;
    // Once the world applies a mode change, the body's velocities are reset to zero.
    kinematic_ = on;
    if (is_active_and_enabled()) game_object().scene().physics().refresh(*this);
}

Vec3 RigidBody::velocity() const {
    return game_object().scene().physics().velocity(*this);
}
void RigidBody::set_velocity(Vec3 v) {
    // Has no effect on a kinematic body or one the world does not hold.
    game_object().scene().physics().set_velocity(*this, v);
}
Vec3 RigidBody::angular_velocity() const {
    // In degrees per second; the world converts from Bullet's radians.
    return game_object().scene().physics().angular_velocity(*this);
}
void RigidBody::set_angular_velocity(Vec3 v) {
    game_object().scene().physics().set_angular_velocity(*this, v);
}
void RigidBody::on_enabled_changed() {}

}  // namespace cb
