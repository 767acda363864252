// The vehicle package as the game sees it: the bus controller on the bus object, the
// package-wide on-screen driving controls, the dashboard gear lever, and the cameras that
// look at the bus.
//
// When the hooks run:
// - BusController builds its Bullet bus when its object becomes active (on_enable) and takes
//   it out of the world when the object is hidden. The bus's chassis then is the object's
//   RigidBody for the physics world: the engine writes its pose to the object after every
//   step, moves it when code moves the object (a re-spawn keeps the bus's velocity) and
//   switches it with the RigidBody's kinematic flag (a frozen bus). fixed_update, before each
//   physics step, tells the bus when it was frozen or let go.
// - MobileControls reads the controls of the current scheme, the keyboard and the game
//   controller in fixed_update and hands them to its bus; it shows the controls of the scheme
//   when the scheme is set.
// - The cameras move in late_update, after every physics step and sequence of the frame.
#pragma once

#include <memory>
#include <string>

#include "platform/behaviour.h"

namespace cb {

class BusPhysics;
class Collider;
class RigidBody;
class Camera;

// The bus: engine, gears, steering, brakes. Other values of the package are its own.
//
// The object carries a RigidBody (its mass is the bus's) and a Collider that stands for the
// chassis in contacts; the chassis itself is built from the layout. The object's transform
// is the chassis's centre of mass, which on a city bus is 0.85 m above the road and 0.5 m
// behind the middle of the body: a spawn marker stands there. origin() is the point on the
// road under the middle of the body.
class BusController : public Behaviour {
  public:
    static constexpr const char* kTypeName = "BusController";
    enum class FrontWheel { left, right };

    BusController();
    ~BusController() override;

    // "layout": "city" (two axles) or "tag_axle" (six wheels); "engine_torque" in N m at
    // full throttle; "top_speed" in km/h.
    void fields(FieldVisitor& v) override;
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void fixed_update() override;

    // Engine.
    float engine_torque() const;
    void set_engine_torque(float newton_metres);
    bool engine_running() const;
    void set_engine_running(bool on);
    bool turbo() const;
    void set_turbo(bool on);

    // Speed as the dashboard shows it, km/h, never negative.
    float speed_kmh() const;
    // Along the bus's heading: + forwards, - backwards.
    float forward_speed_kmh() const;
    // Sets the bus moving at `kmh` along its heading (negative: backwards).
    void set_speed_kmh(float kmh);

    // The dashboard gear direction: 0 drive, 1 neutral, 2 reverse.
    int gear_direction() const;
    void set_gear_direction(int direction);

    // Steer angle of the front wheels, degrees, + to the right. A written angle holds for
    // the next physics step, and the steering input takes over from it after that; while the
    // steering input asks for more (its share of the full lock), it is the input that steers.
    float steer_angle() const;
    void set_steer_angle(FrontWheel wheel, float degrees);

    // The driver's inputs; they hold until changed. Steer -1 full left .. +1 full right.
    void set_throttle(float amount);
    void set_brake(float amount);
    void set_handbrake(bool on);
    void set_steer(float amount);
    float throttle() const;
    float brake() const;
    bool handbrake() const;
    float steer() const;

    // The rigid body is kinematic: forces and collisions no longer move the bus.
    bool frozen() const;
    // On the road under the middle of the body, and the heading; the object's transform
    // while the bus is not built.
    Vec3 origin() const;
    Quat heading() const;
    // Where the object stands for the bus origin at `road_point` with `rotation`.
    Vec3 object_position_for(Vec3 road_point, Quat rotation) const;
    // The automatic's gear for the dashboard (1..4, 0 neutral, -1 reverse) and engine speed.
    int display_gear() const;
    float engine_rpm() const;

    // The Bullet bus while the object is active, else nullptr (tools and benchmarks).
    BusPhysics* physics() const { return bus_.get(); }

  private:
    void build();
    void tear_down();

    std::string layout_ = "city";
    float engine_torque_ = 9000;
    float top_speed_ = 80;
    float throttle_ = 0;
    float brake_ = 0;
    float steer_ = 0;
    bool handbrake_ = false;
    int gear_ = 0;
    bool running_ = false;
    bool turbo_ = false;

    std::unique_ptr<BusPhysics> bus_;
    RigidBody* body_ = nullptr;
    Collider* collider_ = nullptr;
};

// What the on-screen steering wheel offers the package: its output, -1 full left .. +1 full
// right. The game's wheel implements it; MobileControls finds it on its wheel object.
class SteeringWheelOutput {
  public:
    virtual ~SteeringWheelOutput() = default;
    virtual float steering_output() const = 0;
};

// An on-screen control that is held: a pedal, a left or right button. It takes the press of
// its rect; `held` is true from the press until the release.
class DriveButton : public Behaviour {
  public:
    static constexpr const char* kTypeName = "DriveButton";
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_disable() override;
    bool held() const { return held_; }

  private:
    bool held_ = false;
};

// An on-screen stick: dragging from the press point gives -1..1 on each axis, x to the right
// (steering) and y up (throttle; down brakes). It springs back on release.
class Joystick : public Behaviour {
  public:
    static constexpr const char* kTypeName = "Joystick";
    void fields(FieldVisitor& v) override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_drag(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_disable() override;
    Vec2 value() const { return value_; }

  private:
    float radius_ = 80;  // canvas units of drag for full deflection
    Vec2 origin_{};
    Vec2 value_{};
};

// The on-screen driving controls on the level's `canGroup`. The control scheme is
// package-wide: 0 touch buttons, 1 tilt, 2 steering wheel, 3 joystick; only the controls of
// the current scheme are shown (the pedals always). Keyboard and game controller drive in
// every scheme: arrows or W A S D (down brakes), the axes "Horizontal", "Vertical",
// "Throttle" and "Brake". Tilt reads the accelerometer, which the desktop emulates.
class MobileControls : public Behaviour {
  public:
    static constexpr const char* kTypeName = "MobileControls";
    static constexpr int kTouchButtons = 0;
    static constexpr int kTilt = 1;
    static constexpr int kSteeringWheel = 2;
    static constexpr int kJoystick = 3;

    void fields(FieldVisitor& v) override;
    void awake() override;
    void fixed_update() override;

    // Selects the scheme and shows its controls; other values are ignored.
    void set_scheme(int scheme);
    int scheme() const { return scheme_; }

  private:
    float wheel_output() const;

    BusController* bus_ = nullptr;
    DriveButton* throttle_pedal_ = nullptr;
    DriveButton* brake_pedal_ = nullptr;
    DriveButton* handbrake_button_ = nullptr;
    DriveButton* left_button_ = nullptr;
    DriveButton* right_button_ = nullptr;
    GameObject* pedals_ = nullptr;
    GameObject* buttons_ = nullptr;
    GameObject* steering_wheel_ = nullptr;
    const SteeringWheelOutput* wheel_ = nullptr;  // found on steering_wheel_ at awake
    Joystick* joystick_ = nullptr;
    float tilt_full_ = 0.5f;  // sideways gravity (in g) for full steering
    int scheme_ = kSteeringWheel;
};

// The dashboard gear lever: three zones of its rect, top drive (0), middle neutral (1),
// bottom reverse (2). A press or drag moves it, and keys E (up) and Q (down) step it. The
// lever's change is the click of the Button on its object, so whatever the scene binds there
// hears of it (on release over the lever, or at once for a key).
class GearLever : public Behaviour {
  public:
    static constexpr const char* kTypeName = "GearLever";
    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_drag(const PointerEvent& e) override;

    int gear_direction() const { return gear_; }
    void set_gear_direction(int direction);

  private:
    void move_to(const PointerEvent& e);
    BusController* bus_ = nullptr;
    int gear_ = 0;
};

// Takes drags on its rect (a full-screen pad behind the controls) for the cameras to orbit.
class OrbitPad : public Behaviour {
  public:
    static constexpr const char* kTypeName = "OrbitPad";
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_drag(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_disable() override;
    bool held() const { return held_; }
    // Drag since the last call, canvas units, times the player's camera sensitivity.
    Vec2 take_delta();
    float sensitivity = 1;

  private:
    bool held_ = false;
    Vec2 delta_{};
};

// The chase camera: behind and above its target, following its heading with some lag;
// dragging the orbit pad turns the view about the target, and it swings back behind when
// let go. With auto_orbit it circles the target on its own (the final camera).
class FollowCamera : public Behaviour {
  public:
    static constexpr const char* kTypeName = "FollowCamera";
    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void late_update() override;
    float orbit() const { return orbit_; }

  private:
    GameObject* target_ = nullptr;
    OrbitPad* pad_ = nullptr;
    float distance_ = 15;
    float height_ = 5.5f;
    float look_height_ = 2;
    float follow_rate_ = 4;     // per second, how fast the heading catches up
    float drag_speed_ = 0.3f;   // degrees per canvas unit
    float return_rate_ = 1.5f;  // per second, back behind the bus once let go
    float auto_orbit_ = 0;      // degrees per second
    float heading_ = 0;
    float orbit_ = 0;
    bool placed_ = false;
};

// The driver's view: fixed in the bus at `offset`, looking ahead; dragging the orbit pad
// looks around up to 100 degrees each way, and the view turns back ahead when let go.
class InsideCamera : public Behaviour {
  public:
    static constexpr const char* kTypeName = "InsideCamera";
    void fields(FieldVisitor& v) override;
    void late_update() override;

  private:
    GameObject* target_ = nullptr;
    OrbitPad* pad_ = nullptr;
    Vec3 offset_{-0.6f, 2.3f, 5.2f};
    float pitch_ = 0;  // degrees the view looks down, so the dashboard shows
    float drag_speed_ = 0.3f;
    float return_rate_ = 2;
    float look_ = 0;
};

// The showroom camera orbits its target: a horizontal angle about the vertical axis and an
// elevation, both in degrees, changed by dragging; the menu sets both when the showroom opens.
// With a `fit_radius` it stands far enough back, at the screen's present shape, that a circle
// of that radius round the target (the bus turning on its turntable) takes at most
// `fit_fraction` of the screen's width: a narrow, portrait screen sees it from further away.
class ShowroomCamera : public Behaviour {
  public:
    static constexpr const char* kTypeName = "ShowroomCamera";
    void fields(FieldVisitor& v) override;
    void late_update() override;

    void set_orbit(float horizontal_degrees, float vertical_degrees);
    float orbit_x() const { return orbit_x_; }
    float orbit_y() const { return orbit_y_; }

  private:
    GameObject* target_ = nullptr;
    // The distance the camera keeps, never nearer than `distance_`.
    float fitted_distance() const;

    float distance_ = 14;
    float fit_radius_ = 0;  // metres; 0: no fitting
    float fit_fraction_ = 0.7f;
    float min_y_ = -5;
    float max_y_ = 40;
    float drag_speed_ = 0.25f;  // degrees per screen pixel
    float orbit_x_ = 0;
    float orbit_y_ = 10;
};

}  // namespace cb
