// An aircraft of the scenery that flies its waypoints in order, turning towards each
// waypoint's rotation as it goes, and after the last one jumps back to its start pose to
// fly the circuit again. Moves in update, by the frame's game time, so a pause stops it.
//
// awake checks the circuit: with no waypoints, or a starting `count` outside them, the
// error is logged and the aircraft stays where it is.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace cb {

class plane : public Behaviour {
  public:
    static constexpr const char* kTypeName = "plane";

    int Speed = 0;     // units a second
    int Speed1 = 0;    // weight a second of the turn towards the waypoint's rotation
    int Distance = 0;  // arrival radius
    std::vector<GameObject*> Way;
    int count = 0;  // the waypoint flown to
    GameObject* start_point = nullptr;

    void fields(FieldVisitor& v) override;
    void awake() override;
    void update() override;
};

}  // namespace cb
