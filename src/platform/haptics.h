// The haptics package: short pulses of the device's vibration motor. A heavy impact for a
// hard event (the bus arrives or parks), a light selection tick for small ones (a rumble
// strip). Every pulse is counted on the component and noted as a call
// ("Haptics.heavy_impact", "Haptics.selection"), which is all that happens headless; the
// desktop front-end sets an output that plays the pulse on a game controller's rumble.
// Pulses may be asked for from any hook or handler; the output runs at once, on the main
// thread.
#pragma once

#include <functional>

#include "platform/object.h"

namespace cb {

enum class HapticPulse { heavy_impact, selection };

class Haptics : public Component {
  public:
    static constexpr const char* kTypeName = "Haptics";
    // "strength": 0..1, how hard this controller's pulses are played (1 by default).
    void fields(FieldVisitor& v) override;

    void heavy_impact();
    void selection();
    int heavy_impacts() const { return heavy_impacts_; }
    int selections() const { return selections_; }
    float strength() const { return strength_; }

    // Where the pulses are played; empty (the default, and headless) plays nothing. The
    // output is the app's, shared by every Haptics component.
    using Output = std::function<void(HapticPulse pulse, float strength)>;
    static void set_output(Output output);

  private:
    void pulse(HapticPulse p, const char* call);
    int heavy_impacts_ = 0;
    int selections_ = 0;
    float strength_ = 1;
};

}  // namespace cb
