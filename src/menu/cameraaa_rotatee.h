// Keeps its object circling a fixed point about the vertical axis while facing it. On its
// first frame (start) it takes the target's world position as the centre, once, and turns to
// face it; every frame (update) it moves frame time x 20 x `speedMod` degrees round the
// centre: 12 degrees a second at the default multiplier. A negative multiplier circles the
// other way; a target that moves later is not followed.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class CameraaaRotatee : public Behaviour {
    GameObject* target = nullptr;
    float speedMod = 0.6f;
    Vec3 point{};

  public:
    static constexpr const char* kTypeName = "CameraaaRotatee";

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
};

}  // namespace cb
