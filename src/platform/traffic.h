// The route-movement package: followers that drive the city's traffic along routes made of
// waypoint objects. Each sits on the vehicle it moves; on a vehicle with a kinematic
// RigidBody the physics world carries the body (and the triggers it carries) along.
//
// When the hooks run: start takes the route (the waypoints' world positions at that moment;
// later moves of the waypoint objects are not followed). fixed_update, before every physics
// step, moves the vehicle by one step of game time, so the followers stand still while the
// time scale is 0. Hiding the vehicle stops it where it is; showing it again goes on from
// there.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace cb {

// Drives like a navigation agent: heads for the current waypoint, turning at no more than
// `angular_speed` and slowing in sharp turns so that it takes corners instead of circling
// them, speeds up and slows down at `acceleration` towards the agent speed, and moves on to
// the next waypoint once within `arrive_distance` of this one. Heights follow the waypoints;
// the vehicle stays upright.
//
// The waiting flag holds the vehicle at its current waypoint: it does not move on to the
// next one while the flag is set. A speed of 0 stops it where it is (after its braking).
class WaypointFollower : public Behaviour {
  public:
    static constexpr const char* kTypeName = "WaypointFollower";

    // Designer-set: "waypoints" (the route, in order), "speed" (the agent speed, units a
    // second), "acceleration" (units a second squared; 0 changes speed at once),
    // "angular_speed" (degrees a second), "arrive_distance", "loop" (after the last waypoint
    // go on to the first; otherwise stop there), "waiting" (starts held), "target" (the
    // waypoint headed for: the designer's first one, so that vehicles can start round a
    // loop; one outside the route is logged and the first is taken). Read-only for
    // scripts: "current_speed".
    void fields(FieldVisitor& v) override;
    void start() override;
    void fixed_update() override;

    bool waiting() const { return waiting_; }
    void set_waiting(bool on) { waiting_ = on; }
    // The agent speed the vehicle drives at, units a second; negative is taken as 0.
    float speed() const { return speed_; }
    void set_speed(float units_per_second);

    float current_speed() const { return current_speed_; }
    int target() const { return target_; }
    // The last waypoint of a route that does not loop has been reached.
    bool finished() const { return finished_; }

  private:
    void move_on();

    std::vector<GameObject*> waypoints_;
    float speed_ = 5;
    float acceleration_ = 8;
    float angular_speed_ = 120;
    float arrive_distance_ = 1;
    bool loop_ = true;
    bool waiting_ = false;

    float current_speed_ = 0;
    int target_ = 0;
    bool finished_ = false;
    std::vector<Vec3> route_;
};

// Moves its object along a smooth curve (a Catmull-Rom spline) through the waypoints at a
// constant speed along the curve, facing along it. A closed curve runs round for ever; an
// open one stops at its last waypoint.
//
// pause(seconds) stops it for that long in game time, pause(0) until resume(); a pause
// replaces any timed pause in progress. resume() ends a pause and continues from the same
// place at the same speed.
class SplineFollower : public Behaviour {
  public:
    static constexpr const char* kTypeName = "SplineFollower";

    // Designer-set: "waypoints", "speed" (units a second along the curve), "closed",
    // "orient" (face along the curve), "distance" (where on the curve it starts, units from
    // the first waypoint; then where it is). Read-only for scripts: "paused", "pause_left".
    void fields(FieldVisitor& v) override;
    void start() override;
    void fixed_update() override;

    void pause(double seconds);
    void resume();
    bool paused() const { return paused_; }
    float distance() const { return distance_; }
    float length() const;
    // The point of the curve `d` units from its start (wrapped on a closed curve).
    Vec3 point_at(float d) const;

  private:
    struct Place {
        std::size_t segment;
        float t;
    };
    void build();
    Place place_at(float d) const;
    Vec3 control(long i) const;
    Vec3 segment_point(std::size_t segment, float t) const;
    Vec3 segment_tangent(std::size_t segment, float t) const;
    void apply_pose();

    std::vector<GameObject*> waypoints_;
    float speed_ = 5;
    bool closed_ = true;
    bool orient_ = true;
    float distance_ = 0;

    bool paused_ = false;
    double pause_left_ = 0;  // > 0 while a timed pause runs
    std::vector<Vec3> points_;
    std::vector<float> lengths_;  // cumulative curve length at each sample
    int samples_ = 1;             // samples per segment
    bool built_ = false;
};

}  // namespace cb
