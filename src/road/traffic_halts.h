// Traffic halts: a traffic vehicle halts while a "backcube" marker (the back of the bus or
// of another vehicle) is in its sensing volume, and drives on when a marker leaves it.
// There is no count of markers: the first to leave sets the vehicle going again.
//
// Both behaviours sit on the object whose trigger volume does the sensing (a child of the
// vehicle in front of it) and hold the follower that moves the vehicle. Their hooks run after
// the physics step that found the marker entering or leaving.
//
// Held by the bus (a marker whose parent is tagged "Player"), not by another vehicle, the
// driver sounds the horn: the sensing object's AudioSource, when it has one, kHornAfter
// seconds of game time after the halt and every kHornEvery while it lasts.
#pragma once

#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/traffic.h"

namespace cb {

inline constexpr double kHornAfter = 3;
inline constexpr double kHornEvery = 7;

// For a vehicle on a waypoint route: a halt sets the follower waiting at speed 0, and it
// always drives on at speed 5, whatever its route speed was.
class traficstop : public Behaviour {
  public:
    static constexpr const char* kTypeName = "traficstop";
    static constexpr float kSpeedAfterHalt = 5;

    WaypointFollower* stp = nullptr;

    void fields(FieldVisitor& v) override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

  private:
    void honk();
};

// For a vehicle on a spline: a halt pauses the follower until resumed; it drives on at the
// speed it had.
class splinstop : public Behaviour {
  public:
    static constexpr const char* kTypeName = "splinstop";

    SplineFollower* stp = nullptr;

    void fields(FieldVisitor& v) override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

  private:
    void honk();
};

}  // namespace cb
