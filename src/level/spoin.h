// The spawn and environment chooser of the level scene. On its first frame (start) it sets
// the sky and ambient light of the chosen level, puts the bus on the level's spawn marker
// (position) and, in the parking mode, hides the city, the mountains and the traffic. It
// reads only the statics the menu set, so it may run before or after the level controller.
#pragma once

#include <array>
#include <vector>

#include "platform/assets.h"
#include "platform/behaviour.h"
#include "state/shared_state.h"

namespace cb {

class spoin : public Behaviour {
  public:
    static constexpr const char* kTypeName = "spoin";
    std::vector<SkyMaterial*> skybox1;  // at least four, chosen by index
    GameObject* myplayer = nullptr;
    std::array<GameObject*, kLevelsPerMode> pk_sp{};  // pk_sp1 .. pk_sp10
    std::array<GameObject*, kLevelsPerMode> pr_sp{};  // pr_sp1 .. pr_sp10
    GameObject* city = nullptr;
    GameObject* mountains = nullptr;
    GameObject* trafic = nullptr;

    void fields(FieldVisitor& v) override;
    void start() override;

    // Moves myplayer to the spawn marker of the chosen level: position, then rotation.
    void position();
};

}  // namespace cb
