// The menu controller of the "mainmanu" scene: panels and navigation, the bus showroom and
// its purchases, the twenty level buttons, the coin balance and the rewarded-coins offer.
//
// When its hooks run:
// - start: the menu's first frame (time scale, reward purpose, welcome bonus, the choice
//   cleared, banners after a level was played, master volume);
// - update: every frame, whatever panel is shown: first the two balance labels, then the
//   showroom pass that makes the showroom match `forbus`.
// Every handler is bound to a button of the scene. The sequences run on this behaviour, so
// its object must never be hidden while the menu is up.
#pragma once

#include <array>

#include "platform/animator.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/shared_state.h"

namespace cb {

class mainmanu : public Behaviour, public mainmanu_shared {
    // Panels, the loading bar, the sound buttons and the click.
    GameObject* mainmnau_panel = nullptr;
    GameObject* exit_panel = nullptr;
    GameObject* bus_selection_panel = nullptr;
    GameObject* mode_panel = nullptr;
    GameObject* pick_level = nullptr;
    GameObject* parking_level = nullptr;
    GameObject* loading_panel = nullptr;
    GameObject* ad_loading_panel = nullptr;
    Animator* loading_bar = nullptr;
    GameObject* onbtn = nullptr;
    GameObject* offbtn = nullptr;
    AudioSource* btnclickl = nullptr;
    ShowroomCamera* rc = nullptr;
    // The showroom.
    GameObject* leftbtn = nullptr;
    GameObject* rightbtn = nullptr;
    GameObject* buybtn = nullptr;
    GameObject* lockimg = nullptr;
    Label* price_txt = nullptr;
    Material* mat1 = nullptr;
    std::array<Texture*, 6> paints{};  // t1..t6
    GameObject* sorry_txt = nullptr;
    GameObject* puchased_txt = nullptr;
    AudioSource* error_sound = nullptr;
    AudioSource* unlock_sound = nullptr;
    // Coins.
    Label* txt1 = nullptr;
    Label* txt = nullptr;
    GameObject* reward_panel = nullptr;

  public:
    static constexpr const char* kTypeName = "mainmanu";

    void fields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void handlers(HandlerVisitor& h) override;

    // Navigation, sound and the two web pages.
    void maintoexit();
    void exittomain();
    void quitgame();
    void maintocar();
    void cartomain();
    void cartomode();
    void modetocar();
    void modetopick();
    void picktomode();
    void modetoparking();
    void parkingtomode();
    void soundoff();
    void soundon();
    void Rate_Us();
    void PrivacyPolicy();
    // Showroom.
    void left();
    void right();
    void buyy();
    // Level buttons.
    void pk_level1();
    void pk_level2();
    void pk_level3();
    void pk_level4();
    void pk_level5();
    void pk_level6();
    void pk_level7();
    void pk_level8();
    void pk_level9();
    void pk_level10();
    void parking_level1();
    void parking_level2();
    void parking_level3();
    void parking_level4();
    void parking_level5();
    void parking_level6();
    void parking_level7();
    void parking_level8();
    void parking_level9();
    void parking_level10();
    // Rewarded coins.
    void reward_panel_on();
    void reward_panel_off();
    void reward_coins();

  private:
    void click();
    void apply_volume();
    void open_showroom_view();
    void refresh_balance();
    void showroom_pass();
    void paint(Texture* texture);
    void level_button(int& levelno, GameObject* panel, int number);

    Sequence loadmod();
    Sequence loadlevel();
    Sequence loadpurched();
    Sequence loadsorry();
    Sequence loadreward();
};

}  // namespace cb
