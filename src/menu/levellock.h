// The unlock marker. It sits on the level scene's completion panels: every time its object is
// shown (on_enable) it opens the level after the current one in the current mode, by raising
// "levels" (pick-and-drop) or "levelss" (parking) to the level number + 1. It never lowers a
// count, and with no mode chosen it does nothing. It is the only writer of the two counts.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class levellock : public Behaviour {
  public:
    static constexpr const char* kTypeName = "levellock";

    void on_enable() override;
};

}  // namespace cb
