// The start screen: sets the app-wide frame-rate cap and screen sleep on its first frame;
// its play button brings the advertising service into being and, 7 s later, the menu.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class startgamee : public Behaviour {
  public:
    static constexpr const char* kTypeName = "startgamee";
    void fields(FieldVisitor& v) override {
        v("loading", loading);
        v("btn", btn);
        v("admanager", admanager);
    }
    void start() override;
    void handlers(HandlerVisitor& h) override { h("play", &startgamee::play); }
    void play();

    GameObject* loading = nullptr;
    GameObject* btn = nullptr;
    GameObject* admanager = nullptr;

  private:
    Sequence loadlevell();
};

}  // namespace cb
