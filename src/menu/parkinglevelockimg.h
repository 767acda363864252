// The lock display of the parking level panel: as picklevellockimg, for "levelss". Its start
// runs the first time the panel is shown after the menu loaded.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace cb {

class parkinglevelockimg : public Behaviour {
    std::vector<GameObject*> levels;  // the lock of level i + 1 at index i

  public:
    static constexpr const char* kTypeName = "parkinglevelockimg";

    void fields(FieldVisitor& v) override;
    void start() override;

    void unlock(int count);
};

}  // namespace cb
