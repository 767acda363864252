// A route point of the level: when the bus ("Player") reaches its volume, its minimap marker
// goes off for the rest of the level. on_trigger_enter runs after the physics step that found
// the contact.
#pragma once

#include "platform/behaviour.h"
#include "platform/minimap.h"
#include "platform/physics.h"

namespace cb {

class path : public Behaviour {
  public:
    static constexpr const char* kTypeName = "path";

    MinimapMarker* m = nullptr;

    void fields(FieldVisitor& v) override;
    void on_trigger_enter(Collider& other) override;
};

}  // namespace cb
