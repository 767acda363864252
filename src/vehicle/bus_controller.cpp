#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <stdexcept>

#include "platform/context.h"
#include "platform/package_physics.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "vehicle/bus_physics.h"

namespace cb {

namespace {

btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}

BusDesign design_for(const std::string& layout) {
    return layout == "tag_axle" ? BusDesign::tag_axle_bus() : BusDesign::city_bus();
}

// The centre of mass in the bus frame, where the chassis body's origin is.
Vec3 centre_of_mass(const BusDesign& d) {
    return {0, d.com_height_m, d.com_z_m};
}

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

void BusController::on_enable() {
    build();
}

void BusController::on_disable() {
    tear_down();
}

void BusController::on_destroy() {
    tear_down();
}

void BusController::build() {
    if (bus_) return;
    if (!body_ || !collider_) {
        ctx().device().log_error(game_object().path() +
                                 ": BusController needs a RigidBody and a Collider on its object");
        return;
    }
    BusDesign design = design_for(layout_);
    design.mass_kg = body_->mass();
    design.top_speed_kmh = top_speed_;
    design.engine_torque_nm = engine_torque_;
    const Transform& t = transform();
    const Quat q = t.rotation();
    btTransform start(to_bt(q), to_bt(t.position() - q * centre_of_mass(design)));
    try {
        bus_ = std::make_unique<BusPhysics>(package_physics(game_object()).bullet(), design, start);
    } catch (const std::invalid_argument& e) {
        // A designer's bad numbers leave the bus standing where it is, with a log entry.
        ctx().device().log_error(game_object().path() + ": BusController: " + e.what());
        return;
    }
    PackagePhysics& world = package_physics(game_object());
    world.attach_external(bus_->body(), *collider_);
    // The world takes the object's transform version as the chassis's when it first looks at
    // the pair; looking now, while both stand where the bus was built, makes a move by code
    // before the first step (the spawn) count as a move.
    world.bullet_body(*body_);
    bus_->set_engine_torque(engine_torque_);
    bus_->set_engine_running(running_);
    bus_->set_turbo(turbo_);
    bus_->set_gear_direction(gear_);
    bus_->set_throttle(throttle_);
    bus_->set_brake(brake_);
    bus_->set_handbrake(handbrake_);
    bus_->set_steer(steer_);
    if (body_->is_kinematic()) bus_->freeze(true);
}

void BusController::tear_down() {
    if (!bus_) return;
    package_physics(game_object()).detach_external(bus_->body());
    bus_.reset();
}

// The engine switches the chassis with the RigidBody's flag; the bus drops its own drive and
// tyre work with it.
void BusController::fixed_update() {
    if (!bus_) return;
    if (body_->is_kinematic() != bus_->frozen()) bus_->freeze(body_->is_kinematic());
}

// From the transform, which is the chassis's pose after a step and the newer one when code
// moved the object since.
Vec3 BusController::origin() const {
    const BusDesign design = bus_ ? bus_->design() : design_for(layout_);
    return transform().position() - transform().rotation() * centre_of_mass(design);
}

Quat BusController::heading() const {
    return transform().rotation();
}

Vec3 BusController::object_position_for(Vec3 road_point, Quat rotation) const {
    return road_point + rotation * centre_of_mass(bus_ ? bus_->design() : design_for(layout_));
}

float BusController::engine_torque() const {
    return engine_torque_;
}

void BusController::set_engine_torque(float nm) {
    engine_torque_ = nm < 0 ? 0 : nm;
    if (bus_) bus_->set_engine_torque(engine_torque_);
}

bool BusController::engine_running() const {
    return running_;
}

void BusController::set_engine_running(bool on) {
    running_ = on;
    if (bus_) bus_->set_engine_running(on);
}

bool BusController::turbo() const {
    return turbo_;
}

void BusController::set_turbo(bool on) {
    turbo_ = on;
    if (bus_) bus_->set_turbo(on);
}

float BusController::speed_kmh() const {
    return bus_ ? bus_->speed_kmh() : 0;
}

float BusController::forward_speed_kmh() const {
    return bus_ ? bus_->forward_speed_kmh() : 0;
}

void BusController::set_speed_kmh(float kmh) {
    if (!bus_ || bus_->frozen() || !std::isfinite(kmh)) return;
    btRigidBody& b = bus_->body();
    btVector3 forward = bus_->transform().getBasis().getColumn(2);
    b.setLinearVelocity(forward * (kmh / 3.6f));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.activate(true);
}

int BusController::gear_direction() const {
    return gear_;
}

void BusController::set_gear_direction(int direction) {
    gear_ = direction >= 0 && direction <= 2 ? direction : 1;
    if (bus_) bus_->set_gear_direction(gear_);
}

float BusController::steer_angle() const {
    return bus_ ? bus_->front_steer_deg() : 0;
}

void BusController::set_steer_angle(FrontWheel, float degrees) {
    if (!bus_) return;
    // The on-screen wheel writes its angle every step, straight or not; keys and sticks that
    // steer harder than that must still steer the bus.
    if (std::abs(steer_) * bus_->design().max_steer_deg > std::abs(degrees)) return;
    // The bus steers its front axle as one (each wheel a little more or less for a clean
    // turning circle), so either wheel's angle sets the axle's.
    bus_->set_front_steer_deg(degrees);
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

float BusController::throttle() const {
    return throttle_;
}
float BusController::brake() const {
    return brake_;
}
bool BusController::handbrake() const {
    return handbrake_;
}
float BusController::steer() const {
    return steer_;
}

bool BusController::frozen() const {
    return body_ && body_->is_kinematic();
}

int BusController::display_gear() const {
    return bus_ ? bus_->display_gear() : 0;
}

float BusController::engine_rpm() const {
    return bus_ ? bus_->engine_rpm() : 0;
}

}  // namespace cb
