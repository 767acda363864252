// Spins its object about one of its own axes every frame (update) by `rotateSpeed` degrees.
// The angle is per frame, not per second, so the spin follows the frame rate. Only the first
// switch that is set counts, X before Y before Z.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class roratee : public Behaviour {
    float rotateSpeed = 2.0f;
    bool rotateX = false;
    bool rotateY = false;
    bool rotateZ = false;

  public:
    static constexpr const char* kTypeName = "roratee";

    void fields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace cb
