#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <stdexcept>

#include "engine/physics_world.h"
#include "engine/scene.h"
#include "platform/context.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "vehicle/bus_physics.h"

namespace cb {

namespace {

btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Closer than this the object is where the bus put it: what the engine wrote back, not a
// move by code.
constexpr float kMovedDistance = 1e-4f;
constexpr float kMovedDot = 1 - 1e-7f;

}  // namespace

BusController::BusController() = default;

BusController::~BusController() = default;

void BusController::fields(FieldVisitor& v) {
    v("layout", layout_);
    v("engine_torque", engine_torque_);
    v("top_speed", top_speed_);
}

void BusController::awake() {
    body_ = game_object().get_component<RigidBody>();
    collider_ = game_object().get_component<Collider>();
}

void BusController::on_enable() { build(); }

void BusController::on_disable() { tear_down(); }

void BusController::on_destroy() { tear_down(); }

void BusController::build() {
    if (bus_) return;
    BusSpec spec = layout_ == "tag_axle" ? BusSpec::tag_axle_bus() : BusSpec::city_bus();
    if (body_) spec.mass_kg = body_->mass();
    spec.top_speed_kmh = top_speed_;
    spec.engine_torque_nm = engine_torque_;
    const Transform& t = transform();
    btTransform start(to_bt(t.rotation()), to_bt(t.position()));
    try {
        bus_ = std::make_unique<BusPhysics>(game_object().scene().physics().bullet(), spec, start);
    } catch (const std::invalid_argument& e) {
        // A designer's bad numbers leave the bus standing where it is, with a log entry.
        ctx().device().log_error(game_object().path() + ": BusController: " + e.what());
        return;
    }
    if (collider_) game_object().scene().physics().attach_external(bus_->body(), *collider_);
    bus_->set_engine_torque(engine_torque_);
    bus_->set_engine_running(running_);
    bus_->set_turbo(turbo_);
    bus_->set_gear_direction(gear_);
    bus_->set_throttle(throttle_);
    bus_->set_brake(brake_);
    bus_->set_handbrake(handbrake_);
    bus_->set_steer(steer_);
    if (body_ && body_->is_kinematic()) bus_->freeze(true);
    placed_position_ = t.position();
    placed_rotation_ = t.rotation();
}

void BusController::tear_down() {
    if (!bus_) return;
    if (collider_) game_object().scene().physics().detach_external(bus_->body());
    bus_.reset();
}

void BusController::fixed_update() {
    if (!bus_) return;
    follow_moved_transform();
    bool frozen = body_ && body_->is_kinematic();
    if (frozen != bus_->frozen()) bus_->freeze(frozen);
}

void BusController::follow_moved_transform() {
    const Transform& t = transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    bool moved = distance(p, placed_position_) > kMovedDistance ||
                 std::abs(dot(q, placed_rotation_)) < kMovedDot;
    if (!moved) return;
    // A re-spawn or relocation: the bus keeps its velocity in the world.
    bus_->move_to(to_bt(p), to_bt(q));
    placed_position_ = p;
    placed_rotation_ = q;
}

void BusController::write_pose() {
    if (!bus_) return;
    btTransform t = bus_->transform();
    placed_position_ = from_bt(t.getOrigin());
    placed_rotation_ = from_bt(t.getRotation());
    transform().set_position(placed_position_);
    transform().set_rotation(placed_rotation_);
}

float BusController::engine_torque() const { return engine_torque_; }

void BusController::set_engine_torque(float nm) {
    engine_torque_ = nm < 0 ? 0 : nm;
    if (bus_) bus_->set_engine_torque(engine_torque_);
}

bool BusController::engine_running() const { return running_; }

void BusController::set_engine_running(bool on) {
    running_ = on;
    if (bus_) bus_->set_engine_running(on);
}

bool BusController::turbo() const { return turbo_; }

void BusController::set_turbo(bool on) {
    turbo_ = on;
    if (bus_) bus_->set_turbo(on);
}

float BusController::speed_kmh() const { return bus_ ? bus_->speed_kmh() : 0; }

float BusController::forward_speed_kmh() const { return bus_ ? bus_->forward_speed_kmh() : 0; }

void BusController::set_speed_kmh(float kmh) {
    if (!bus_ || bus_->frozen() || !std::isfinite(kmh)) return;
    btRigidBody& b = bus_->body();
    btVector3 forward = bus_->transform().getBasis().getColumn(2);
    b.setLinearVelocity(forward * (kmh / 3.6f));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.activate(true);
}

int BusController::gear_direction() const { return gear_; }

void BusController::set_gear_direction(int direction) {
    gear_ = direction >= 0 && direction <= 2 ? direction : 1;
    if (bus_) bus_->set_gear_direction(gear_);
}

float BusController::steer_angle() const { return bus_ ? bus_->front_steer_deg() : 0; }

void BusController::set_steer_angle(FrontWheel, float degrees) {
    // The bus steers its front axle as one (each wheel a little more or less for a clean
    // turning circle), so either wheel's angle sets the axle's.
    if (bus_) bus_->set_front_steer_deg(degrees);
}

void BusController::set_throttle(float a) {
    throttle_ = a;
    if (bus_) bus_->set_throttle(a);
}

void BusController::set_brake(float a) {
    brake_ = a;
    if (bus_) bus_->set_brake(a);
}

void BusController::set_handbrake(bool on) {
    handbrake_ = on;
    if (bus_) bus_->set_handbrake(on);
}

void BusController::set_steer(float a) {
    steer_ = a;
    if (bus_) bus_->set_steer(a);
}

float BusController::throttle() const { return throttle_; }
float BusController::brake() const { return brake_; }
bool BusController::handbrake() const { return handbrake_; }
float BusController::steer() const { return steer_; }

bool BusController::frozen() const { return body_ && body_->is_kinematic(); }

int BusController::display_gear() const { return bus_ ? bus_->display_gear() : 0; }

float BusController::engine_rpm() const { return bus_ ? bus_->engine_rpm() : 0; }

}  // namespace cb
