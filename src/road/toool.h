// The toll plaza, on the bus (the object with the bus's rigid body). One behaviour serves
// every plaza of the level scene: a "toolcube" volume in front of a barrier holds the bus and
// brings up the toll panel; paying 100 coins (coin) or a rewarded video (rewrd) opens the
// barrier of the level being played and releases the bus.
//
// Hooks: start (the level's first frame) clears any toll pass left over. fixed_update, every
// physics step, uses a pass the advertising service granted (r_count 2) at once.
// on_trigger_enter, after the step that found the contact, holds the bus at a plaza. The
// paid wait runs in game time (a pause stretches it); the wait before the video in real time.
#pragma once

#include <array>

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

namespace cb {

class toool : public Behaviour {
  public:
    static constexpr const char* kTypeName = "toool";
    static constexpr int kBarriers = 9;
    static constexpr int kToll = 100;

    std::array<Animator*, kBarriers> tool_ani{};  // tool_ani1 .. tool_ani9
    GameObject* cash_txt = nullptr;
    GameObject* ad_txt = nullptr;
    AudioSource* cash_sound = nullptr;  // designer-set; no operation plays it
    AudioSource* door_sound = nullptr;
    GameObject* tool_panel = nullptr;
    GameObject* ad_loading_panel = nullptr;
    GameObject* reward_panel = nullptr;

    void fields(FieldVisitor& v) override;
    void handlers(HandlerVisitor& h) override;

    void awake() override;
    void start() override;
    void fixed_update() override;
    void on_trigger_enter(Collider& other) override;

    void coin();
    void reward_panel_on();
    void reward_panel_off();
    void rewrd();

    Sequence load_toolup();
    Sequence loadad();

    // The barrier that pick-and-drop level `level` opens, or nullptr (0, 10, parking).
    Animator* barrier_of(int level) const;

  private:
    void hold_bus(bool held);
    void open_barrier();
    RigidBody* body_ = nullptr;
};

}  // namespace cb
