// An ad break that follows the showing of a panel: every time its object is shown, the
// ad-loading notice comes up with a rectangle banner, and 2.5 s of real time later (it runs
// while the game is paused) the notice goes and an interstitial is requested. Hiding the
// object first ends the wait, so no interstitial follows.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class AdOnOff : public Behaviour {
  public:
    static constexpr const char* kTypeName = "AdOnOff";
    void fields(FieldVisitor& v) override { v("ad_loading_panel", ad_loading_panel); }
    void on_enable() override;

    GameObject* ad_loading_panel = nullptr;

  private:
    Sequence loadad();
};

// Placed where the designers want a manager object; it has no state and does nothing.
class GameManager : public Behaviour {
  public:
    static constexpr const char* kTypeName = "GameManager";
};

}  // namespace cb
