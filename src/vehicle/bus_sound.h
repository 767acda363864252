// The bus as it is heard: the engine's three loops (idle, pull, coast) cross-faded and pitched
// by its revolutions, which follow speed, gear and throttle; the air brakes' hiss when it comes
// to a stop; the doors at the passenger stop. (A parking touch's knock is the dashboard's.)
// On the bus object, beside its BusController. The sources are ordinary
// AudioSources (headless, their state is all there is); this only starts them and sets their
// volume and pitch, in late_update, after the frame's physics.
#pragma once

#include "platform/behaviour.h"

namespace cb {

class AudioSource;
class BusController;
class BusVisuals;
class GameObject;

class BusSound : public Behaviour {
  public:
    static constexpr const char* kTypeName = "BusSound";
    // The revolutions the pull and coast loops were made at: played at this rpm, pitch 1.
    static constexpr float kLoopRpm = 1400;

    AudioSource* idle = nullptr;
    AudioSource* pull = nullptr;
    AudioSource* coast = nullptr;
    AudioSource* air_brake = nullptr;
    AudioSource* door_open = nullptr;
    AudioSource* door_close = nullptr;
    // The animated doors: each sound starts as the leaves start to move that way. Without
    // them, the passenger stop's panel: the doors open as it shows and close kDoorsCloseAfter
    // seconds after it goes (the passenger on board), or as the bus moves off.
    BusVisuals* doors = nullptr;
    GameObject* passenger_panel = nullptr;
    static constexpr double kDoorsCloseAfter = 3;
    float volume = 0.6f;  // of the engine at full revolutions and load

    void fields(FieldVisitor& v) override;
    void start() override;
    void late_update() override;

  private:
    void engine(float dt);
    void stops();
    void doors_follow_the_leaves();
    void doors_follow_the_panel();

    BusController* bus_ = nullptr;
    float idle_gain_ = 0, pull_gain_ = 0, coast_gain_ = 0;
    float load_ = 0;
    bool moving_ = false;
    bool panel_shown_ = false;
    bool doors_open_ = false;
    double doors_close_at_ = -1;
    float leaves_ = 0;
    int leaves_moving_ = 0;  // +1 opening, -1 closing
};

}  // namespace cb
