#include "vehicle/bus_physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include "vehicle/ray_cast.h"

namespace cb {

namespace {

constexpr float kKmh = 1.0f / 3.6f;
constexpr float kDeg = 0.017453292519943295f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.225f;
constexpr int kMaxWheels = 16;
// Sequential passes over the tyres: enough for the four to six contacts to agree.
constexpr int kTyreIterations = 6;
// Bump stop stiffness against the spring's, once the strut is shorter than its minimum.
constexpr float kBumpStopFactor = 8;
// No strut pushes with more than this many times the bus's weight: a bus teleported into the
// ground climbs out instead of being fired into the air.
constexpr float kMaxStrutLoads = 3;
// Contacts on surfaces steeper than this (cosine against the bus's up) are curb sides and
// walls, not road.
constexpr float kMinContactCos = 0.3f;
// The approach guard: only when a step covers more than this; rays start this far inside
// the body's face; and stop the face this short of the obstacle, inside Bullet's contact
// margin so the contact takes over on the next step.
constexpr float kApproachMinTravel = 0.1f;
constexpr float kApproachInset = 0.05f;
constexpr float kApproachSlop = 0.02f;
// Dashboard automatic: gear-to-gear ratio step, gear count, shift points as shares of max rpm.
constexpr float kGearStep = 1.6f;
constexpr int kDisplayGears = 4;
constexpr float kShiftUp = 0.83f;
constexpr float kShiftDown = 0.45f;
constexpr float kRpmRate = 3000;  // rpm per second the needle follows at

float clamp_input(float v, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

float move_towards(float from, float to, float step) {
    if (std::fabs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

bool finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool finite(const btQuaternion& q) {
    return std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}

// The road under a wheel moves when it is a moving body (a ferry deck, a lift).
btVector3 ground_velocity(const btCollisionObject* ground, const btVector3& point) {
    const btRigidBody* body = btRigidBody::upcast(ground);
    if (body == nullptr) return {0, 0, 0};
    return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// Whatever a wheel stands on takes the opposite push, when it can move.
void push_ground(const btCollisionObject* ground, const btVector3& impulse,
                 const btVector3& point) {
    const btRigidBody* body = btRigidBody::upcast(ground);
    if (body == nullptr || body->getInvMass() == 0) return;
    auto* movable = const_cast<btRigidBody*>(body);
    movable->activate();
    movable->applyImpulse(impulse, point - movable->getCenterOfMassPosition());
}

}  // namespace

struct BusPhysics::Wheel {
    btVector3 hard_point;  // top of the strut, in the centre-of-mass frame
    float x = 0;           // across the bus, + right
    float lever = 0;       // ahead of the turning line, for the steer angle of this wheel
    bool steered = false;
    bool driven = false;
    bool parking_brake = false;
    float stiffness = 0;     // N/m
    float damping = 0;       // N s/m
    float weight_share = 0;  // of the bus's weight at rest; sets this wheel's brake

    // As of the last step.
    bool contact = false;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
    const btCollisionObject* ground = nullptr;
    float length = 0;  // strut length
    float load = 0;    // N
    float steer = 0;   // radians
    float spin = 0;    // radians about the axle, for drawing
};

class BusPhysics::Action : public btActionInterface {
  public:
    explicit Action(BusPhysics& bus) : bus_(bus) {}
    void updateAction(btCollisionWorld* world, btScalar dt) override { bus_.step(*world, dt); }
    void debugDraw(btIDebugDraw*) override {}

  private:
    BusPhysics& bus_;
};

BusPhysics::BusPhysics(btDiscreteDynamicsWorld& world, const BusDesign& design,
                       const btTransform& start)
    : world_(world), design_(design) {
    if (std::string problem = design.problem(); !problem.empty())
        throw std::invalid_argument("bus design: " + problem);
    if (!finite(start.getOrigin()) || !finite(start.getRotation()))
        throw std::invalid_argument("bus start transform is not finite");

    axle_shares_ = design_.axle_load_shares();
    engine_torque_ = design_.engine_torque_nm;
    const float mass = design_.mass_kg;
    const btVector3 com(0, design_.com_height_m, design_.com_z_m);
    origin_to_com_ = btTransform(btQuaternion::getIdentity(), com);

    const float body_height = design_.height_m - design_.ground_clearance_m;
    const btVector3 size(design_.width_m, body_height, design_.length_m);
    const btVector3 box_centre =
        btVector3(0, design_.ground_clearance_m + 0.5f * body_height, 0) - com;
    box_ = std::make_unique<btBoxShape>(size * 0.5f);
    shape_ = std::make_unique<btCompoundShape>(false);
    shape_->addChildShape(btTransform(btQuaternion::getIdentity(), box_centre), box_.get());

    // A uniform box about a centre of mass that sits below and behind its middle.
    const btVector3 sq = size * size;
    const btVector3 c2 = box_centre * box_centre;
    local_inertia_ = btVector3(mass / 12 * (sq.y() + sq.z()) + mass * (c2.y() + c2.z()),
                               mass / 12 * (sq.x() + sq.z()) + mass * (c2.x() + c2.z()),
                               mass / 12 * (sq.x() + sq.y()) + mass * (c2.x() + c2.y()));

    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape_.get(), local_inertia_);
    info.m_startWorldTransform = start * origin_to_com_;
    info.m_friction = 0.5f;
    info.m_restitution = 0.05f;
    info.m_angularDamping = 0.05f;
    body_ = std::make_unique<btRigidBody>(info);
    body_->setActivationState(DISABLE_DEACTIVATION);

    // Struts are as long at rest as the ride frequency makes them sag, so that the bus placed
    // with its origin on the road already stands on its wheels.
    const float omega = kTwoPi * design_.suspension_hz;
    const float sag = kGravity / (omega * omega);
    const float strut_top = design_.wheel_radius_m + design_.suspension_rest_m - sag;
    float turning_line = 0;
    int unsteered = 0;
    for (const BusAxle& a : design_.axles) {
        if (a.steered) continue;
        turning_line += a.z_m;
        ++unsteered;
    }
    turning_line /= static_cast<float>(unsteered);

    for (std::size_t i = 0; i < design_.axles.size(); ++i) {
        const BusAxle& a = design_.axles[i];
        const float share = 0.5f * axle_shares_[i];
        const float load = share * mass * kGravity;
        const float stiffness = load / sag;
        const float damping =
            2 * design_.suspension_damping_ratio * std::sqrt(stiffness * share * mass);
        for (float side : {-1.0f, 1.0f}) {
            Wheel w;
            w.x = side * a.half_track_m;
            w.hard_point = btVector3(w.x, strut_top, a.z_m) - com;
            w.lever = a.z_m - turning_line;
            w.steered = a.steered;
            w.driven = a.driven;
            w.parking_brake = a.handbrake;
            w.stiffness = stiffness;
            w.damping = damping;
            w.weight_share = share;
            w.length = design_.suspension_rest_m - sag;
            wheels_.push_back(w);
            if (a.driven) ++driven_wheels_;
        }
    }

    action_ = std::make_unique<Action>(*this);
    world_.addRigidBody(body_.get(), btBroadphaseProxy::DefaultFilter,
                        btBroadphaseProxy::AllFilter);
    world_.addAction(action_.get());
}

BusPhysics::~BusPhysics() {
    world_.removeAction(action_.get());
    world_.removeRigidBody(body_.get());
}

void BusPhysics::set_throttle(float amount) {
    throttle_ = clamp_input(amount, 0, 1);
}
void BusPhysics::set_brake(float amount) {
    brake_ = clamp_input(amount, 0, 1);
}
void BusPhysics::set_handbrake(bool on) {
    handbrake_ = on;
}
void BusPhysics::set_steer(float amount) {
    steer_input_ = clamp_input(amount, -1, 1);
}
void BusPhysics::set_engine_running(bool on) {
    engine_running_ = on;
}
void BusPhysics::set_turbo(bool on) {
    turbo_ = on;
}
void BusPhysics::set_engine_torque(float newton_metres) {
    engine_torque_ = clamp_input(newton_metres, 0, 1e7f);
}

void BusPhysics::set_gear_direction(int direction) {
    switch (direction) {
        case 0:
            gear_ = GearDirection::drive;
            break;
        case 2:
            gear_ = GearDirection::reverse;
            break;
        default:
            gear_ = GearDirection::neutral;
            break;
    }
}

void BusPhysics::set_front_steer_deg(float degrees) {
    steer_ = clamp_input(degrees, -design_.steer_lock_deg, design_.steer_lock_deg) * kDeg;
    steer_written_ = true;
}

float BusPhysics::speed_kmh() const {
    return std::fabs(forward_speed_kmh());
}

btTransform BusPhysics::transform() const {
    return body_->getCenterOfMassTransform() * origin_to_com_.inverse();
}

float BusPhysics::front_steer_deg() const {
    return steer_ / kDeg;
}

int BusPhysics::wheel_count() const {
    return static_cast<int>(wheels_.size());
}

btTransform BusPhysics::wheel_transform(int index) const {
    if (index < 0 || index >= wheel_count()) return btTransform::getIdentity();
    const Wheel& w = wheels_[static_cast<std::size_t>(index)];
    const btTransform& com = body_->getCenterOfMassTransform();
    const btVector3 up = com.getBasis().getColumn(1);
    const float length = std::max(w.length, design_.suspension_min_m);
    const btQuaternion turn = com.getRotation() * btQuaternion(btVector3(0, 1, 0), w.steer) *
                              btQuaternion(btVector3(1, 0, 0), w.spin);
    return btTransform(turn, com * w.hard_point - up * length);
}

bool BusPhysics::wheel_on_ground(int index) const {
    return index >= 0 && index < wheel_count() && wheels_[static_cast<std::size_t>(index)].contact;
}

int BusPhysics::display_gear() const {
    switch (gear_) {
        case GearDirection::neutral:
            return 0;
        case GearDirection::reverse:
            return -1;
        case GearDirection::drive:
            break;
    }
    return auto_gear_;
}

bool BusPhysics::set_transform(const btVector3& origin, const btQuaternion& rotation) {
    return place(origin, rotation, false);
}

bool BusPhysics::move_to(const btVector3& origin, const btQuaternion& rotation) {
    return place(origin, rotation, true);
}

bool BusPhysics::place(const btVector3& origin, const btQuaternion& rotation, bool keep_velocity) {
    if (!finite(origin) || !finite(rotation) || !(rotation.length2() > 1e-12f)) return false;
    const btTransform com = btTransform(rotation.normalized(), origin) * origin_to_com_;
    body_->setCenterOfMassTransform(com);
    if (!keep_velocity || frozen_) {
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    }
    body_->setInterpolationLinearVelocity(body_->getLinearVelocity());
    body_->setInterpolationAngularVelocity(body_->getAngularVelocity());
    body_->clearForces();
    forward_speed_ = body_->getLinearVelocity().dot(com.getBasis().getColumn(2));
    world_.updateSingleAabb(body_.get());
    return true;
}

// Switched in place, not by taking the body out of the world: its contacts with triggers and
// the engine's bookkeeping of them carry on unbroken. Bullet skips static-or-kinematic bodies
// wherever it integrates, so the body standing in its list of moving bodies is harmless.
void BusPhysics::freeze(bool frozen) {
    if (frozen == frozen_) return;
    int flags = body_->getCollisionFlags();
    if (frozen) {
        body_->setMassProps(0, btVector3(0, 0, 0));
        body_->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        body_->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body_->setMassProps(design_.mass_kg, local_inertia_);
        body_->setGravity(world_.getGravity());
    }
    body_->updateInertiaTensor();
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    body_->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    body_->forceActivationState(DISABLE_DEACTIVATION);
    frozen_ = frozen;
    forward_speed_ = 0;
    holding_ = false;
}

// Full torque up to the full-torque speed, constant power above it, and a governor that
// fades the drive out over the last few km/h below the top speed of the gear's direction.
float BusPhysics::drive_force() const {
    const float direction = gear_ == GearDirection::drive     ? 1.0f
                            : gear_ == GearDirection::reverse ? -1.0f
                                                              : 0.0f;
    if (!engine_running_ || direction == 0 || handbrake_ || !(throttle_ > 0) ||
        !(engine_torque_ > 0))
        return 0;
    const bool boost = turbo_ && direction > 0;
    const float top = (direction > 0 ? design_.top_speed_kmh : design_.reverse_top_speed_kmh) *
                      (boost ? design_.turbo_speed_factor : 1.0f) * kKmh;
    const float torque = engine_torque_ * (boost ? design_.turbo_torque_factor : 1.0f) *
                         (direction < 0 ? design_.reverse_torque_factor : 1.0f);
    const float along = forward_speed_ * direction;
    const float full_torque_speed = design_.full_torque_speed_kmh * kKmh;
    float force = torque / design_.wheel_radius_m;
    if (along > full_torque_speed) force *= full_torque_speed / along;
    const float governor =
        std::clamp((top - along) / (design_.governor_band_kmh * kKmh), 0.0f, 1.0f);
    return direction * throttle_ * force * governor;
}

// What every phase of a step reads of the bus as it came into the step.
struct BusPhysics::StepFrame {
    btTransform com;
    btVector3 right, up, ahead, centre;
    float mass;
    float ground_speed;  // in the bus's plane
};

// A grounded wheel's tyre in the step's solver: longitudinal drive and brake, lateral grip.
struct BusPhysics::Tyre {
    Wheel* wheel;
    btVector3 ahead, side, rel_long, rel_side;
    float mass_long, mass_side;
    float drive, brake_limit, grip;
    float target_long, target_side;
    float total_long, brake, lateral;
};

void BusPhysics::step(btCollisionWorld& world, float dt) {
    if (frozen_ || !(dt > 0)) return;
    const StepFrame f = begin_step();
    steer_wheels(dt);
    const float drive = drive_force();
    const bool engine_braking =
        engine_running_ && gear_ != GearDirection::neutral && !(throttle_ > 0) && !handbrake_;
    const int grounded = cast_wheels(world, f);
    load_struts(f, dt);
    apply_air_drag(dt);
    hold_at_standstill(f, drive, grounded);
    std::array<Tyre, kMaxWheels> tyres{};
    const std::span<Tyre> active = set_up_tyres(f, drive, engine_braking, dt, tyres);
    apply_drive(active);
    solve_tyres(active);
    spin_wheels(active, dt);
    limit_approach(world, dt);
    update_rpm(dt);
}

BusPhysics::StepFrame BusPhysics::begin_step() {
    StepFrame f;
    f.com = body_->getCenterOfMassTransform();
    const btMatrix3x3& basis = f.com.getBasis();
    f.right = basis.getColumn(0);
    f.up = basis.getColumn(1);
    f.ahead = basis.getColumn(2);
    f.centre = f.com.getOrigin();
    f.mass = design_.mass_kg;
    const btVector3 velocity = body_->getLinearVelocity();
    forward_speed_ = velocity.dot(f.ahead);
    f.ground_speed = (velocity - f.up * velocity.dot(f.up)).length();
    return f;
}

// The input's lock shrinks with speed; a direct write stands for this step.
void BusPhysics::steer_wheels(float dt) {
    const float speed_share =
        std::min(std::fabs(forward_speed_) / (design_.top_speed_kmh * kKmh), 1.0f);
    const float reach = 1 - (1 - design_.high_speed_steer_fraction) * speed_share;
    const float steer_target = steer_input_ * design_.max_steer_deg * kDeg * reach;
    if (steer_written_)
        steer_written_ = false;
    else
        steer_ = move_towards(steer_, steer_target, design_.steer_rate_deg_s * kDeg * dt);
    // Each steered wheel aims at one turning centre on the line of the unsteered axles; a
    // centre inside the track (only a short bus at full lock) turns the inner wheel square.
    const float turn = std::tan(steer_);
    for (Wheel& w : wheels_)
        w.steer =
            w.steered ? std::atan2(w.lever * turn, std::max(w.lever - w.x * turn, 1e-3f)) : 0.0f;
}

// Casts each strut down the bus's up axis onto what can carry it; returns the wheels that
// found ground.
int BusPhysics::cast_wheels(btCollisionWorld& world, const StepFrame& f) {
    const float reach_down = design_.suspension_rest_m + design_.wheel_radius_m;
    int grounded = 0;
    for (Wheel& w : wheels_) {
        const btVector3 top = f.com * w.hard_point;
        const btVector3 bottom = top - f.up * reach_down;
        RayHit hit;
        w.contact = false;
        w.ground = nullptr;
        w.load = 0;
        if (cast_ray(world, top, bottom, body_.get(), RayTargets::solid, hit) &&
            hit.normal.dot(f.up) > kMinContactCos) {
            w.contact = true;
            w.point = hit.point;
            w.normal = hit.normal;
            w.ground = hit.object;
            w.length = hit.fraction * reach_down - design_.wheel_radius_m;
            ++grounded;
        }
        if (!w.contact) w.length = design_.suspension_rest_m;
    }
    return grounded;
}

// Every strut's force from the same velocity, then applied together, so the order of the
// wheels does not tilt the bus.
void BusPhysics::load_struts(const StepFrame& f, float dt) {
    const float max_strut = kMaxStrutLoads * f.mass * kGravity;
    for (Wheel& w : wheels_) {
        if (!w.contact) continue;
        const btVector3 rel = w.point - f.centre;
        const btVector3 v =
            body_->getVelocityInLocalPoint(rel) - ground_velocity(w.ground, w.point);
        float force = w.stiffness * (design_.suspension_rest_m - w.length);
        if (w.length < design_.suspension_min_m)
            force += w.stiffness * kBumpStopFactor * (design_.suspension_min_m - w.length);
        force -= w.damping * v.dot(w.normal);
        w.load = std::clamp(force, 0.0f, max_strut);
    }
    for (Wheel& w : wheels_) {
        if (!w.contact || w.load == 0) continue;
        const btVector3 impulse = w.normal * (w.load * dt);
        body_->applyImpulse(impulse, w.point - f.centre);
        push_ground(w.ground, -impulse, w.point);
    }
}

void BusPhysics::apply_air_drag(float dt) {
    const btVector3 v_now = body_->getLinearVelocity();
    const float air = 0.5f * kAirDensity * design_.drag_area_m2 * v_now.length() * dt;
    if (air > 0) body_->applyCentralImpulse(v_now * -air);
}

// Slow, on the ground, and no drive, or too little to climb the slope in the gear's
// direction: the tyres hold the bus (so it does not roll back on a hill start).
void BusPhysics::hold_at_standstill(const StepFrame& f, float drive, int grounded) {
    const btVector3 gravity = body_->getGravity();
    const float pull = drive + f.mass * gravity.dot(f.ahead);
    const bool climbs = drive > 0 ? pull > 0 : drive < 0 && pull < 0;
    holding_ = grounded > 0 && !climbs && f.ground_speed < design_.hold_speed_kmh * kKmh;
}

// One tyre per loaded wheel, each within one friction circle; returns those set up.
std::span<BusPhysics::Tyre> BusPhysics::set_up_tyres(const StepFrame& f, float drive,
                                                     bool engine_braking, float dt,
                                                     std::span<Tyre> tyres) {
    const btVector3 gravity = body_->getGravity();
    const float mass = f.mass;
    std::size_t tyre_count = 0;
    for (Wheel& w : wheels_) {
        if (!w.contact || w.load == 0) continue;
        const btVector3& n = w.normal;
        const btVector3 heading = f.ahead * std::cos(w.steer) + f.right * std::sin(w.steer);
        btVector3 fwd = heading - n * heading.dot(n);
        if (fwd.length2() < 1e-6f) continue;
        fwd.normalize();
        Tyre& t = tyres[tyre_count++];
        t.wheel = &w;
        t.ahead = fwd;
        t.side = n.cross(fwd);
        t.rel_long = w.point - f.centre;
        t.rel_side = t.rel_long - f.up * (t.rel_long.dot(f.up) * (1 - design_.roll_influence));
        t.mass_long = 1 / body_->computeImpulseDenominator(f.centre + t.rel_long, t.ahead);
        t.mass_side = 1 / body_->computeImpulseDenominator(f.centre + t.rel_side, t.side);
        t.grip = design_.tyre_friction * w.load * dt;

        float brake_force = brake_ * design_.max_brake_decel * mass * w.weight_share +
                            design_.rolling_resistance * w.load;
        if (w.driven && engine_braking)
            brake_force += design_.engine_brake_decel * mass / static_cast<float>(driven_wheels_);
        if (holding_)
            brake_force = std::max(brake_force, design_.max_brake_decel * mass * w.weight_share);
        t.brake_limit = brake_force * dt;
        if (handbrake_ && w.parking_brake) t.brake_limit = t.grip;
        t.drive = w.driven ? drive / static_cast<float>(driven_wheels_) * dt : 0.0f;
        t.drive = std::clamp(t.drive, -t.grip, t.grip);

        // Held, each tyre aims to cancel next step's pull of gravity along the road: the
        // step adds gravity to the velocity before it moves the bus, so cancelling only what
        // is there now would let the bus slide a step's worth down every slope, every step.
        const btVector3 target =
            holding_ ? -(gravity - n * gravity.dot(n)) * dt : btVector3(0, 0, 0);
        t.target_long = target.dot(t.ahead);
        t.target_side = target.dot(t.side);
        t.total_long = 0;
        t.brake = 0;
        t.lateral = 0;
    }
    return tyres.first(tyre_count);
}

void BusPhysics::apply_drive(std::span<Tyre> tyres) {
    for (Tyre& t : tyres) {
        if (t.drive == 0) continue;
        const btVector3 impulse = t.ahead * t.drive;
        body_->applyImpulse(impulse, t.rel_long);
        push_ground(t.wheel->ground, -impulse, t.wheel->point);
        t.total_long = t.drive;
    }
}

// Brake and lateral grip, solved a few passes over all tyres like contact constraints.
void BusPhysics::solve_tyres(std::span<Tyre> tyres) {
    for (int pass = 0; pass < kTyreIterations; ++pass) {
        for (Tyre& t : tyres) {
            const btVector3 ground_v = ground_velocity(t.wheel->ground, t.wheel->point);
            const float v_long =
                (body_->getVelocityInLocalPoint(t.rel_long) - ground_v).dot(t.ahead);
            const float v_side =
                (body_->getVelocityInLocalPoint(t.rel_side) - ground_v).dot(t.side);
            float brake = std::clamp(t.brake + (t.target_long - v_long) * t.mass_long,
                                     -t.brake_limit, t.brake_limit);
            float total_long = t.drive + brake;
            float lateral = t.lateral + (t.target_side - v_side) * t.mass_side;
            const float demand = total_long * total_long + lateral * lateral;
            if (demand > t.grip * t.grip) {
                const float scale = t.grip / std::sqrt(demand);
                total_long *= scale;
                lateral *= scale;
                brake = total_long - t.drive;
            }
            const btVector3 along = t.ahead * (total_long - t.total_long);
            const btVector3 across = t.side * (lateral - t.lateral);
            body_->applyImpulse(along, t.rel_long);
            body_->applyImpulse(across, t.rel_side);
            push_ground(t.wheel->ground, -along, t.wheel->point);
            push_ground(t.wheel->ground, -across, t.wheel->point);
            t.total_long = total_long;
            t.brake = brake;
            t.lateral = lateral;
        }
    }
}

// Wheel spin for drawing: rolling with the road, still when the parking brake locks it.
void BusPhysics::spin_wheels(std::span<Tyre> tyres, float dt) {
    for (Tyre& t : tyres) {
        Wheel& w = *t.wheel;
        if (handbrake_ && w.parking_brake) continue;
        const btVector3 v =
            body_->getVelocityInLocalPoint(t.rel_long) - ground_velocity(w.ground, w.point);
        w.spin = std::remainder(w.spin + v.dot(t.ahead) / design_.wheel_radius_m * dt, kTwoPi);
    }
}

// A grid of rays from just inside the leading face, each as long as next step's travel in
// the bus's plane: a fixed surface closer than that takes the speed towards it down to what
// just reaches it. Moving bodies are left to the contact solver, which knows their mass.
void BusPhysics::limit_approach(btCollisionWorld& world, float dt) {
    const btTransform com = body_->getCenterOfMassTransform();
    const btVector3 up = com.getBasis().getColumn(1);
    const btVector3 v_all = body_->getLinearVelocity();
    const btVector3 v = v_all - up * v_all.dot(up);  // travel in the bus's own plane
    const float speed = v.length();
    if (speed * dt < kApproachMinTravel) return;
    const btVector3 dir = v / speed;
    const float face = (v.dot(com.getBasis().getColumn(2)) >= 0 ? 0.5f : -0.5f) * design_.length_m;
    const float inset = kApproachInset * (face > 0 ? 1.0f : -1.0f);
    const float reach = speed * dt + kApproachInset + kApproachSlop;
    const float xs[] = {-0.5f * design_.width_m + kApproachInset, 0,
                        0.5f * design_.width_m - kApproachInset};
    const float low = design_.ground_clearance_m + kApproachInset;
    const float high = design_.height_m - kApproachInset;
    const float ys[] = {low, 0.5f * (low + high), high};
    const btVector3 com_offset = origin_to_com_.getOrigin();
    float allowed = speed;
    for (float y : ys) {
        for (float x : xs) {
            const btVector3 from = com * (btVector3(x, y, face - inset) - com_offset);
            RayHit hit;
            if (!cast_ray(world, from, from + dir * reach, body_.get(), RayTargets::fixed, hit))
                continue;
            if (hit.normal.dot(dir) > -kMinContactCos) continue;  // grazing, not in the way
            const float gap = hit.fraction * reach - kApproachInset - kApproachSlop;
            allowed = std::min(allowed, std::max(gap, 0.0f) / dt);
        }
    }
    if (allowed < speed) body_->setLinearVelocity(v_all - dir * (speed - allowed));
}

void BusPhysics::update_rpm(float dt) {
    float target = 0;
    if (engine_running_) {
        const float speed = std::fabs(forward_speed_);
        const float top_gear = 0.9f * design_.max_rpm / (design_.top_speed_kmh * kKmh);
        auto ratio = [&](int gear) {
            return top_gear * std::pow(kGearStep, static_cast<float>(kDisplayGears - gear));
        };
        switch (gear_) {
            case GearDirection::neutral:
                auto_gear_ = 1;
                target =
                    design_.idle_rpm + throttle_ * 0.85f * (design_.max_rpm - design_.idle_rpm);
                break;
            case GearDirection::reverse:
                auto_gear_ = 1;
                target = std::max(design_.idle_rpm, speed * ratio(1));
                break;
            case GearDirection::drive:
                while (auto_gear_ < kDisplayGears &&
                       speed * ratio(auto_gear_) > kShiftUp * design_.max_rpm)
                    ++auto_gear_;
                while (auto_gear_ > 1 && speed * ratio(auto_gear_) < kShiftDown * design_.max_rpm)
                    --auto_gear_;
                target = std::max(design_.idle_rpm, speed * ratio(auto_gear_));
                break;
        }
        target = std::min(target, design_.max_rpm);
    }
    rpm_ = move_towards(rpm_, target, kRpmRate * dt);
}

}  // namespace cb
