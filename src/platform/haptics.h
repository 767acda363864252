// The haptics package: short pulses of the device's vibration motor. A heavy impact for a
// hard event (the bus arrives or parks), a light selection tick for small ones. The desktop
// plays them on a game controller's rumble; headless they are counted as calls
// ("Haptics.heavy_impact", "Haptics.selection").
#pragma once

#include "platform/context.h"
#include "platform/object.h"

namespace cb {

class Haptics : public Component {
public:
    static constexpr const char* kTypeName = "Haptics";
    void heavy_impact() {
        ++heavy_impacts_;
        game_object().context().note_call("Haptics.heavy_impact");
    }
    void selection() {
        ++selections_;
        game_object().context().note_call("Haptics.selection");
    }
    int heavy_impacts() const { return heavy_impacts_; }
    int selections() const { return selections_; }

private:
    int heavy_impacts_ = 0;
    int selections_ = 0;
};

}  // namespace cb
