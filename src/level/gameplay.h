// The level controller, on the bus. One class for the whole life of a level:
// - set-up (start, the level scene's first frame): statics, banner, cameras, the chosen
//   level's container and environment (Method1), volume, toggles, control scheme, label;
// - the cockpit: engine start, gear picture, brake, horn, announcement, indicators,
//   headlights, mirror, camera switch, control scheme, re-spawn (button handlers);
// - the objectives: reactions to the tags of the trigger volumes and obstacles the bus
//   touches (trigger and collision hooks, after the physics step that found the contact);
// - the outcome: completion and failure sequences, panel buttons, pause, the coin offer.
//
// Hooks: start runs the set-up once. on_trigger_enter / stay / exit and on_collision_enter
// get the other collider; they hide volumes, freeze the bus and start sequences, never load
// a scene themselves. The scene transitions wait in real time, so they run while paused; the
// completion, failure, engine and reward waits are game time and stand still in a pause.
#pragma once

#include <array>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/haptics.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/shared_state.h"

namespace cb {

class gameplay : public Behaviour, public gameplay_shared {
  public:
    static constexpr const char* kTypeName = "gameplay";
    // Set-up.
    std::array<GameObject*, kLevelsPerMode> pk_level{};  // pk_level1 .. pk_level10
    std::array<GameObject*, kLevelsPerMode> pr_level{};  // pr_level1 .. pr_level10
    GameObject* m_env = nullptr;
    GameObject* new_env = nullptr;
    GameObject* car2 = nullptr;
    GameObject* motor_cars2 = nullptr;
    GameObject* city = nullptr;
    GameObject* floor_cube = nullptr;
    GameObject* camm = nullptr;
    GameObject* cammm = nullptr;
    Material* floor_mat = nullptr;
    std::array<Texture*, 4> ftexture{};  // ftexture1 .. ftexture4
    Button* Door_Buttonnn = nullptr;
    GameObject* chance_img = nullptr;
    BusController* torq = nullptr;
    int fail_count = 0;
    GameObject* canGroup = nullptr;
    GameObject* arrow_start = nullptr;
    GameObject* parking_m = nullptr;
    Label* levelno_txt = nullptr;

    // Cockpit.
    BusController* strt = nullptr;
    BusController* carspeed = nullptr;
    GearLever* g = nullptr;
    Image* img = nullptr;
    Sprite* s1 = nullptr;
    Sprite* s2 = nullptr;
    Sprite* s3 = nullptr;
    AudioSource* busstart = nullptr;
    GameObject* start_button = nullptr;
    AudioSource* brake = nullptr;
    AudioSource* horn_sound = nullptr;
    AudioSource* anu = nullptr;
    AudioSource* button_click = nullptr;
    GameObject* left_ind_light = nullptr;
    GameObject* right_ind_light = nullptr;
    GameObject* ind_sound = nullptr;
    GameObject* head_light = nullptr;
    GameObject* rc_camera = nullptr;
    GameObject* in_camera = nullptr;
    GameObject* last_camera = nullptr;
    GameObject* cam_cube = nullptr;
    GameObject* mirror_button = nullptr;
    GameObject* myplayer = nullptr;
    GameObject* re = nullptr;

    // Objectives.
    GameObject* motor_cars = nullptr;
    AudioSource* turnleft_sound = nullptr;
    AudioSource* turnright_sound = nullptr;
    AudioSource* beep_sound = nullptr;
    GameObject* stooop = nullptr;
    GameObject* canvs = nullptr;
    Button* bt = nullptr;
    Haptics* sb = nullptr;
    BusController* trb = nullptr;
    GameObject* particals = nullptr;
    GameObject* alarm_sound = nullptr;
    GameObject* passenger_panel = nullptr;
    GameObject* passenger = nullptr;
    std::array<GameObject*, 12> sp{};  // sp1 .. sp12
    Label* fail_txt = nullptr;

    // Outcome.
    GameObject* fire_works = nullptr;
    GameObject* parkingend_sound = nullptr;
    GameObject* pk_cmpltpanel = nullptr;
    GameObject* pr_cmpltpanel = nullptr;
    GameObject* pr_failpanel = nullptr;
    GameObject* pausepanel = nullptr;
    GameObject* loading_pnl = nullptr;
    GameObject* reward_panel = nullptr;
    GameObject* ad_loading_panel = nullptr;

    void fields(FieldVisitor& v) override;
    void handlers(HandlerVisitor& h) override;

    void start() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
    void on_collision_enter(const Collision& collision) override;

    // Shows the chosen level: its container, environment and ground texture.
    void Method1();

    // Cockpit buttons.
    void startbus();
    void ongear_change();
    void breek();
    void horndown();
    void hornup();
    void annucement();
    void leftind();
    void rightind();
    void headlights();
    void mirror();
    void switchcamera();
    void controlchange();
    void re_born();

    // Passenger panel.
    void btnok();

    // Panels.
    void pk_nxtlevel();
    void pr_nxtlevel();
    void restart();
    void gametomain();
    void pause();
    void resume();
    void reward_panel_on();
    void reward_panel_off();
    void reward_coins();

    // Timed sequences.
    Sequence loadeng();
    Sequence loadpick_last();
    Sequence loadparking_last();
    Sequence loadparking_fail();
    Sequence loadpknxt();
    Sequence loadprnxt();
    Sequence loadrestart();
    Sequence loadmain();
    Sequence loadreward();

    // The two level cameras, fetched at set-up from camm and cammm.
    Camera* f = nullptr;
    Camera* ff = nullptr;

  private:
    struct EnterRule;
    static const EnterRule kEnterRules[];

    void set_far_clip(float distance);
    void freeze_bus();
    void indicator(const char* own_key, GameObject* own_light, GameObject* other_light);
    void place_bus_at(const GameObject& marker);

    // Trigger-entry reactions by tag.
    void enter_turnleft(GameObject& volume);
    void enter_turnright(GameObject& volume);
    void enter_mcars(GameObject& volume);
    void enter_pbus(GameObject& volume);
    void enter_arrive(GameObject& volume);
    void enter_arrow(GameObject& volume);
    void enter_cityhide(GameObject& volume);
    void enter_cammcube(GameObject& volume);
    void enter_cityshow(GameObject& volume);
    void enter_parkingpark(GameObject& volume);
};

}  // namespace cb
