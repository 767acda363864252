// What the driver reads off the HUD, kept up to date every frame: the speedometer's needle
// and digits with the automatic's gear, a hint to stop as the bus nears a passenger stop
// (with the distance left), and, when a parking touch costs a chance, a red flash round the
// screen's edge, a short shake of the outside camera and a touch sound.
//
// Hooks: start collects the passenger stops (objects tagged "start_parking") under
// `levels`; update sets the dial, the gear, the hint and the flash from the bus and the
// level controller; late_update, after the cameras have followed the bus, shakes `shake`.
#pragma once

#include <vector>

#include "platform/behaviour.h"
#include "platform/ui.h"

namespace cb {

class AudioSource;
class BusController;
class gameplay;

class Dashboard : public Behaviour {
  public:
    static constexpr const char* kTypeName = "Dashboard";
    // The dial's travel: 0 km/h at the lower left, kTopKmh at the lower right.
    static constexpr float kTopKmh = 120;
    static constexpr float kSweepDegrees = 270;
    // A stop is announced from this far (metres, to the stop's centre).
    static constexpr float kHintMetres = 80;
    static constexpr double kTouchSeconds = 0.4;

    BusController* bus = nullptr;
    gameplay* level = nullptr;
    GameObject* levels = nullptr;
    Rect* needle = nullptr;
    Label* speed_txt = nullptr;
    Label* gear_txt = nullptr;
    GameObject* stop_hint = nullptr;
    Label* stop_txt = nullptr;
    GameObject* flash = nullptr;
    GameObject* shake = nullptr;
    AudioSource* touch_sound = nullptr;

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void late_update() override;

    // The needle's rotation (degrees, anticlockwise) for a speed.
    static float needle_angle(float kmh);

  private:
    void show_stop_hint();
    std::vector<GameObject*> stops_;
    int chances_ = 0;
    double touch_left_ = 0;
};

}  // namespace cb
