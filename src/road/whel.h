// Rumble strips, on the bus: running onto a road feature tagged "rock" gives a haptic
// selection pulse and plays the rumble sound. on_trigger_enter runs after the physics step
// that found the contact.
#pragma once

#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/haptics.h"
#include "platform/physics.h"

namespace cb {

class whel : public Behaviour {
  public:
    static constexpr const char* kTypeName = "whel";

    AudioSource* v_sound = nullptr;
    Haptics* sb = nullptr;

    void fields(FieldVisitor& v) override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace cb
