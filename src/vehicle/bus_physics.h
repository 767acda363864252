// The bus's physics on a raw Bullet world: a chassis rigid body with raycast wheels, an
// engine, brakes and steering. Free of engine types, so that the vehicle component can wrap
// it and tests and tools can drive it on a bare btDiscreteDynamicsWorld.
//
// When it runs: the bus is a Bullet action. Bullet calls it once per internal step, after
// the step has moved the bodies and before the step returns; there it casts the wheels,
// applies suspension, drive, brake and tyre impulses for the next step, and updates the
// outputs. The owner steps the world with a fixed 0.02 s (stepSimulation(0.02f, 0), or a
// frame time with a fixed step of 0.02 s); the tuning and the tests assume that step. Set the
// inputs between steps; they hold until changed. Placement, freeze and the direct steer
// write also act between steps, never from inside a Bullet callback.
//
// Standing still: below 1 km/h with no drive (or too little to climb the slope) the brakes
// hold the bus where it stopped, on flat ground and on slopes, until drive comes or
// something pushes harder than the tyres grip. The chassis never sleeps, so input after any
// idle moves it at once.
//
// Fast obstacles: the default chassis is a box 2.55 m wide and 12 m long. At the fastest
// speed it reaches (96 km/h with turbo) it moves 0.53 m in one 0.02 s step, far less than
// half of its smallest dimension, so a box-against-box contact always pushes it back out on
// the side it came from, even from a wall thinner than one step's travel. On top of that,
// before each step the bus casts rays from its leading face along its travel and takes off
// the speed that would carry it into fixed geometry, so it meets a wall face to face instead
// of sinking half a step into it. Bullet's swept-sphere test is not used: centred on the
// chassis it guards nothing of a 12 m body and would snag on the road.
//
// Deterministic: no clocks, no randomness, a fixed order of wheels and iterations, so the
// same world, design, start and input sequence give bit-identical states.
#pragma once

#include <LinearMath/btTransform.h>

#include <memory>
#include <span>
#include <vector>

#include "vehicle/bus_design.h"

class btCollisionShape;
class btCollisionWorld;
class btCompoundShape;
class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace cb {

// Gear direction of the dashboard lever, as the game numbers it.
enum class GearDirection : int { drive = 0, neutral = 1, reverse = 2 };

class BusPhysics {
  public:
    // Builds the chassis and wheels from `design` with the bus origin at `start` and adds them
    // to `world`. Throws std::invalid_argument naming the problem when the design is unusable
    // or `start` is not finite. `world` must outlive the bus.
    BusPhysics(btDiscreteDynamicsWorld& world, const BusDesign& design, const btTransform& start);
    ~BusPhysics();
    BusPhysics(const BusPhysics&) = delete;
    BusPhysics& operator=(const BusPhysics&) = delete;

    // Inputs. Out-of-range values are clamped, non-finite ones read as 0.
    void set_throttle(float amount);  // 0..1
    void set_brake(float amount);     // 0..1, service brake on every wheel
    void set_handbrake(bool on);      // locks the parking-brake axles and cuts the drive
    void set_steer(float amount);     // -1 full left .. +1 full right, followed at the steer rate
    // 0 drive, 1 neutral, 2 reverse; any other value counts as neutral.
    void set_gear_direction(int direction);
    void set_engine_running(bool on);  // no drive while the engine is off
    void set_turbo(bool on);           // more torque and a higher top speed, forward only
    void set_engine_torque(float newton_metres);  // total at the driven wheels; negative is 0

    float throttle() const { return throttle_; }
    float brake() const { return brake_; }
    bool handbrake() const { return handbrake_; }
    float steer() const { return steer_input_; }
    int gear_direction() const { return static_cast<int>(gear_); }
    bool engine_running() const { return engine_running_; }
    bool turbo() const { return turbo_; }
    float engine_torque() const { return engine_torque_; }

    // Puts the bus origin at `origin` facing `rotation` and stops it dead. Returns false and
    // changes nothing when either is not finite or the rotation has no length.
    bool set_transform(const btVector3& origin, const btQuaternion& rotation);
    // The same move, keeping the bus's velocity in the world: a re-spawn while moving keeps
    // its speed and its direction of travel.
    bool move_to(const btVector3& origin, const btQuaternion& rotation);
    // Frozen, the chassis is kinematic: forces, wheels and collisions no longer move it; it
    // still blocks others, and its contacts, trigger volumes included, go on being found.
    // Unfreezing starts it from rest.
    void freeze(bool frozen);
    bool frozen() const { return frozen_; }
    // Sets the front wheels' steer angle for the next step exactly (within the steer lock);
    // the steering input takes over from that angle at the steer rate on the step after.
    void set_front_steer_deg(float degrees);

    // Outputs, as of the last step.
    // Speed along the bus's heading, km/h: signed, + forwards; speed_kmh() is its magnitude.
    float forward_speed_kmh() const { return forward_speed_ * 3.6f; }
    float speed_kmh() const;
    // The bus origin (on the road under the body's middle) and heading.
    btTransform transform() const;
    // Steer angle of the front wheels, degrees, + to the right (the centre-line angle; each
    // wheel turns a little more or less for a clean turning circle).
    float front_steer_deg() const;
    int wheel_count() const;
    // Wheel centre and rotation in the world, for drawing: the wheel's axle is its X axis.
    // Wheels go axle by axle in the design's order, left wheel first.
    btTransform wheel_transform(int index) const;
    bool wheel_on_ground(int index) const;
    float engine_rpm() const { return rpm_; }
    // The automatic's gear for the dashboard: 1..4 in drive, 0 in neutral, -1 in reverse.
    int display_gear() const;
    // True while the standstill hold has the bus.
    bool holding() const { return holding_; }

    const BusDesign& design() const { return design_; }
    // The chassis, for the engine's contact bookkeeping. Do not change its mass, flags or
    // shape; use freeze() and the placement calls.
    btRigidBody& body() { return *body_; }
    const btRigidBody& body() const { return *body_; }

  private:
    class Action;
    struct Wheel;

    struct StepFrame;
    struct Tyre;

    // One step, phase by phase, in this order (each phase reads what the ones before it did).
    void step(btCollisionWorld& world, float dt);
    StepFrame begin_step();
    void steer_wheels(float dt);
    int cast_wheels(btCollisionWorld& world, const StepFrame& f);
    void load_struts(const StepFrame& f, float dt);
    void apply_air_drag(float dt);
    void hold_at_standstill(const StepFrame& f, float drive, int grounded);
    std::span<Tyre> set_up_tyres(const StepFrame& f, float drive, bool engine_braking, float dt,
                                 std::span<Tyre> tyres);
    void apply_drive(std::span<Tyre> tyres);
    void solve_tyres(std::span<Tyre> tyres);
    void spin_wheels(std::span<Tyre> tyres, float dt);
    bool place(const btVector3& origin, const btQuaternion& rotation, bool keep_velocity);
    float drive_force() const;
    void limit_approach(btCollisionWorld& world, float dt);
    void update_rpm(float dt);

    btDiscreteDynamicsWorld& world_;
    BusDesign design_;
    std::vector<float> axle_shares_;
    std::unique_ptr<btCollisionShape> box_;
    std::unique_ptr<btCompoundShape> shape_;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<Action> action_;
    std::vector<Wheel> wheels_;
    btVector3 local_inertia_;
    btTransform origin_to_com_;  // the centre of mass in the bus frame
    int driven_wheels_ = 0;

    float throttle_ = 0;
    float brake_ = 0;
    bool handbrake_ = false;
    float steer_input_ = 0;
    GearDirection gear_ = GearDirection::drive;
    bool engine_running_ = false;
    bool turbo_ = false;
    float engine_torque_ = 0;

    bool frozen_ = false;
    bool steer_written_ = false;
    float steer_ = 0;  // radians, centre-line angle
    float forward_speed_ = 0;
    bool holding_ = false;
    float rpm_ = 0;
    int auto_gear_ = 1;
};

}  // namespace cb
