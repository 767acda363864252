// The lock display of the pick-and-drop level panel. It sits on the panel, so its start runs
// the first time the panel is shown after the menu loaded: it then hides the locks of the
// levels that "levels" has opened. The count cannot change while the menu is up, so one pass
// per menu visit is enough.
#pragma once

#include <vector>

#include "platform/behaviour.h"

namespace cb {

class picklevellockimg : public Behaviour {
    std::vector<GameObject*> levels;  // the lock of level i + 1 at index i

  public:
    static constexpr const char* kTypeName = "picklevellockimg";

    void fields(FieldVisitor& v) override;
    void start() override;

    void unlock(int count);
};

}  // namespace cb
