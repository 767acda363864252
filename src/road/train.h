// The railway crossing, on the bus. A "traincube" volume on the approach shows the train and
// its sound; 20 s of game time later both go and the two barrier arms animate for 2 s, then
// hold the pose they reached. A few levels switch scenery at the crossing. Nothing here holds
// the bus.
//
// Hooks: start (the level's first frame) hides the scenery of levels that never show it.
// on_trigger_enter, after the step that found the contact, starts the crossing. Both waits
// of load_train are game time: a pause stretches them.
#pragma once

#include "platform/animator.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

namespace cb {

class train : public Behaviour {
  public:
    static constexpr const char* kTypeName = "train";
    static constexpr double kTrainSeconds = 20;
    static constexpr double kBarrierSeconds = 2;

    GameObject* traain = nullptr;
    GameObject* t_sound = nullptr;
    GameObject* m_env = nullptr;
    GameObject* stp_8 = nullptr;
    Animator* b1 = nullptr;
    Animator* b2 = nullptr;

    void fields(FieldVisitor& v) override;

    void start() override;
    void on_trigger_enter(Collider& other) override;

    Sequence load_train();
};

}  // namespace cb
