/*
 * Runs one driving level from set-up to the scene change that ends it. start() takes the mode from
 * mainmanu_shared, resets the cockpit keys in the Store and has Method1() prepare the shared scene
 * and show the level's container. Handlers registered by name work the cockpit, while trigger and
 * collision callbacks advance the objectives by tag. Reaching the goal or losing the last chance
 * freezes the bus and starts a sequence that shows a result panel. Leaving raises the loading
 * panel and loads a scene 7 s later; the level numbers live outside this object, so they survive
 * the reload.
 */
#include "level/gameplay.h"

#include <string>
#include <string_view>

#include "ads/ads_manager.h"
#include "platform/context.h"

namespace cb {

namespace {

constexpr const char* kPkLevelNames[kLevelsPerMode] = {
    "pk_level1", "pk_level2", "pk_level3", "pk_level4", "pk_level5",
    "pk_level6", "pk_level7", "pk_level8", "pk_level9", "pk_level10"};
constexpr const char* kPrLevelNames[kLevelsPerMode] = {
    "pr_level1", "pr_level2", "pr_level3", "pr_level4", "pr_level5",
    "pr_level6", "pr_level7", "pr_level8", "pr_level9", "pr_level10"};
constexpr const char* kTextureNames[4] = {"ftexture1", "ftexture2", "ftexture3", "ftexture4"};
constexpr const char* kMarkerNames[12] = {"sp1", "sp2", "sp3", "sp4",  "sp5",  "sp6",
                                          "sp7", "sp8", "sp9", "sp10", "sp11", "sp12"};

// What a pick-and-drop level changes in the shared scene before its container is shown,
// in this order.
enum class Env {
    // This is the enum's zero value, so it is also what the unused slots of a PkLevelRow hold.
    hide_m_env,
    show_new_env,
    hide_car2,
    show_motor_cars2,
    hide_city,
    hide_floor_cube,
    far_clip
};

struct PkLevelRow {
    std::array<Env, 5> steps;
    // How many steps to run. Unfilled slots read as hide_m_env, so a row with too large a count
    // would hide m_env by accident; level 3 has count 0 and changes nothing.
    int count;
    float far_clip;  // used by Env::far_clip
};

constexpr PkLevelRow kPkLevels[kLevelsPerMode] = {
    {{Env::hide_m_env}, 1, 0},
    {{Env::hide_m_env, Env::show_new_env}, 2, 0},
    {{}, 0, 0},
    {{Env::hide_m_env, Env::hide_car2, Env::show_new_env}, 3, 0},
    {{Env::hide_m_env}, 1, 0},
    {{Env::far_clip, Env::show_motor_cars2, Env::show_new_env, Env::hide_m_env, Env::hide_car2},
     5,
     150},
    {{Env::hide_m_env}, 1, 0},
    {{Env::hide_city, Env::far_clip}, 2, 90},
    {{}, 0, 0},
    {{Env::hide_city, Env::hide_floor_cube, Env::far_clip}, 3, 90},
};

// Ground texture (1..4) of each parking level: the four repeat.
constexpr int kPrTexture[kLevelsPerMode] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2};

// Relocation cubes: marker k (from 1) on pick-and-drop level 3, k + 6 everywhere else.
constexpr std::string_view kCubeTags[6] = {"cube1", "cube2", "cube3", "cube4", "cube5", "cube6"};
constexpr int kCubeLevel = 3;

// The control-scheme button's cycle: "Controled" before -> written, scheme selected.
struct SchemeStep {
    int written;
    int scheme;
};
// Indexed by the stored value: 0 writes 1 and selects touch buttons, 1 writes 2 and selects tilt,
// 2 writes 0 and returns to the steering wheel. start() stores 0 with the wheel selected, which is
// where this cycle expects to begin.
constexpr SchemeStep kSchemeCycle[3] = {{1, MobileControls::kTouchButtons},
                                        {2, MobileControls::kTilt},
                                        {0, MobileControls::kSteeringWheel}};

constexpr float kPassengerStopKmh = 2;
constexpr float kBrakeSoundKmh = 5;
constexpr int kParkingChances = 3;
constexpr float kParkingTorque = 5000;

// Guards the level tables, which are indexed with n - 1. Method1() also uses it to tell which kind
// of level is wanted, so a number such as 0 means "not this kind".
bool in_levels(int n) {
    return n >= 1 && n <= kLevelsPerMode;
}

}  // namespace

// Pairs a volume's tag with the member function that reacts to it. A new kind of volume needs a
// row in the table and a method with this signature.
struct gameplay::EnterRule {
    std::string_view tag;
    void (gameplay::*react)(GameObject& volume);
};

// Tested in this order; the first tag that matches acts.
const gameplay::EnterRule gameplay::kEnterRules[] = {
    {"turnleft", &gameplay::enter_turnleft}, {"turnright", &gameplay::enter_turnright},
    {"mcars", &gameplay::enter_mcars},       {"pbus", &gameplay::enter_pbus},
    {"arrive", &gameplay::enter_arrive},     {"arrow", &gameplay::enter_arrow},
    {"cityhide", &gameplay::enter_cityhide}, {"cammcube", &gameplay::enter_cammcube},
    {"cityshow", &gameplay::enter_cityshow}, {"parkingpark", &gameplay::enter_parkingpark},
};

void gameplay::fields(FieldVisitor& v) {
    // Array members are visited one slot at a time under names counted from 1, so pk_level[0] is
    // "pk_level1". These strings must stay in step with whatever names the visitor looks up.
    for (int i = 0; i < kLevelsPerMode; ++i) v(kPkLevelNames[i], pk_level[i]);
    for (int i = 0; i < kLevelsPerMode; ++i) v(kPrLevelNames[i], pr_level[i]);
    v("m_env", m_env);
    v("new_env", new_env);
    v("car2", car2);
    v("motor_cars2", motor_cars2);
    v("city", city);
    v("floor_cube", floor_cube);
    v("camm", camm);
    v("cammm", cammm);
    v("floor_mat", floor_mat);
    for (int i = 0; i < 4; ++i) v(kTextureNames[i], ftexture[i]);
    v("Door_Buttonnn", Door_Buttonnn);
    v("chance_img", chance_img);
    v("torq", torq);
    v("fail_count", fail_count);
    v("canGroup", canGroup);
    v("arrow_start", arrow_start);
    v("parking_m", parking_m);
    v("levelno_txt", levelno_txt);

    v("strt", strt);
    v("carspeed", carspeed);
    v("g", g);
    v("img", img);
    v("s1", s1);
    v("s2", s2);
    v("s3", s3);
    v("busstart", busstart);
    v("start_button", start_button);
    v("brake", brake);
    v("horn_sound", horn_sound);
    v("anu", anu);
    v("button_click", button_click);
    v("left_ind_light", left_ind_light);
    v("right_ind_light", right_ind_light);
    v("ind_sound", ind_sound);
    v("head_light", head_light);
    v("rc_camera", rc_camera);
    v("in_camera", in_camera);
    v("last_camera", last_camera);
    v("cam_cube", cam_cube);
    v("mirror_button", mirror_button);
    v("myplayer", myplayer);
    v("re", re);

    v("motor_cars", motor_cars);
    v("turnleft_sound", turnleft_sound);
    v("turnright_sound", turnright_sound);
    v("beep_sound", beep_sound);
    v("stooop", stooop);
    v("canvs", canvs);
    v("bt", bt);
    v("sb", sb);
    v("trb", trb);
    v("particals", particals);
    v("alarm_sound", alarm_sound);
    v("passenger_panel", passenger_panel);
    v("passenger", passenger);
    for (int i = 0; i < 12; ++i) v(kMarkerNames[i], sp[i]);
    v("fail_txt", fail_txt);

    v("fire_works", fire_works);
    v("parkingend_sound", parkingend_sound);
    v("pk_cmpltpanel", pk_cmpltpanel);
    v("pr_cmpltpanel", pr_cmpltpanel);
    v("pr_failpanel", pr_failpanel);
    v("pausepanel", pausepanel);
    v("loading_pnl", loading_pnl);
    v("reward_panel", reward_panel);
    v("ad_loading_panel", ad_loading_panel);
}

void gameplay::handlers(HandlerVisitor& h) {
    h("startbus", &gameplay::startbus);
    h("ongear_change", &gameplay::ongear_change);
    h("breek", &gameplay::breek);
    h("horndown", &gameplay::horndown);
    h("hornup", &gameplay::hornup);
    h("annucement", &gameplay::annucement);
    h("leftind", &gameplay::leftind);
    h("rightind", &gameplay::rightind);
    h("headlights", &gameplay::headlights);
    h("mirror", &gameplay::mirror);
    h("switchcamera", &gameplay::switchcamera);
    h("controlchange", &gameplay::controlchange);
    h("re_born", &gameplay::re_born);
    h("btnok", &gameplay::btnok);
    h("pk_nxtlevel", &gameplay::pk_nxtlevel);
    h("pr_nxtlevel", &gameplay::pr_nxtlevel);
    h("restart", &gameplay::restart);
    h("gametomain", &gameplay::gametomain);
    h("pause", &gameplay::pause);
    h("resume", &gameplay::resume);
    h("reward_panel_on", &gameplay::reward_panel_on);
    h("reward_panel_off", &gameplay::reward_panel_off);
    h("reward_coins", &gameplay::reward_coins);
}

// ---- Set-up

void gameplay::start() {
    Context& c = ctx();
    ad_count = 1;
    // pause() leaves the scale at 0 and the exit sequences do not restore it, so a level left from
    // the pause panel depends on this line to get game time moving again.
    c.time().set_scale(1);
    if (mainmanu_shared::formode == 1) Door_Buttonnn->interactable = false;
    mainmanu_shared::reward_coins_count = 1;
    AdsManager::instance->showAdmobAdpativeBannerTop();
    // Both cameras must be looked up before Method1(), because its far_clip steps (levels 6, 8 and
    // 10) write through f and ff.
    f = camm->get_component<Camera>();
    ff = cammm->get_component<Camera>();
    if (mainmanu_shared::formode == 2) {
        chance_img->set_active(true);
        torq->set_engine_torque(kParkingTorque);
        // Other modes keep the fail_count that came in through fields(). Dashboard watches the
        // same number and treats any drop as a touch.
        fail_count = kParkingChances;
    }
    Method1();
    // The result sequences and pause() set the master volume to 0, so each level sets it again.
    // forsound means muted: when it is set, the volume stays 0.
    c.audio().set_master_volume(mainmanu_shared::forsound ? 0 : 1);
    // The cockpit toggles keep their state in the Store, which outlives the scene. Zeroing the
    // keys makes the first press of each take its "switch on" branch instead of continuing from
    // the previous level.
    c.store().set(keys::Controlmirror, 0);
    c.store().set(keys::Controled, 0);
    canGroup->get_component<MobileControls>()->set_scheme(MobileControls::kSteeringWheel);
    c.store().set(keys::Controlhead, 0);
    arrow_start->set_active(true);
    c.store().set(keys::Controlleft, 0);
    c.store().set(keys::Controlright, 0);
    c.store().set(keys::Controlcam, 0);
    if (mainmanu_shared::formode == 2) {
        levelno_txt->text = std::to_string(mainmanu_shared::pr_levelno);
    } else if (mainmanu_shared::formode == 1) {
        parking_m->set_active(false);
        levelno_txt->text = std::to_string(mainmanu_shared::pk_levelno);
    }
}

// The pick-and-drop number wins: a parking level is shown only when pk_levelno is outside 1..10,
// whatever formode says. The code that picks a parking level must therefore leave pk_levelno out
// of range. If neither number is in range, no container is shown.
void gameplay::Method1() {
    const int pk = mainmanu_shared::pk_levelno;
    const int pr = mainmanu_shared::pr_levelno;
    if (in_levels(pk)) {
        const PkLevelRow& row = kPkLevels[pk - 1];
        // The steps run before the container is activated. For level 8 that means the city is
        // hidden, the far clip becomes 90, and then pk_level[7] appears.
        for (int i = 0; i < row.count; ++i) {
            switch (row.steps[static_cast<std::size_t>(i)]) {
                case Env::hide_m_env:
                    m_env->set_active(false);
                    break;
                case Env::show_new_env:
                    new_env->set_active(true);
                    break;
                case Env::hide_car2:
                    car2->set_active(false);
                    break;
                case Env::show_motor_cars2:
                    motor_cars2->set_active(true);
                    break;
                case Env::hide_city:
                    city->set_active(false);
                    break;
                case Env::hide_floor_cube:
                    floor_cube->set_active(false);
                    break;
                case Env::far_clip:
                    set_far_clip(row.far_clip);
                    break;
            }
        }
        pk_level[pk - 1]->set_active(true);
    } else if (in_levels(pr)) {
        // The table holds texture numbers from 1, hence the second - 1: parking level 6 has number
        // 2 and gets ftexture[1].
        floor_mat->set_main_texture(ftexture[kPrTexture[pr - 1] - 1]);
        pr_level[pr - 1]->set_active(true);
    }
}

// Both cameras get the same distance, so switching view does not change how far the player sees.
// Valid only after start() has filled f and ff.
void gameplay::set_far_clip(float distance) {
    f->far_clip = distance;
    ff->far_clip = distance;
}

// ---- Cockpit

void gameplay::startbus() {
    arrow_start->set_active(false);
    busstart->play();
    start_button->set_active(false);
    // The engine comes on 2 s later in loadeng(). The button is already hidden by then, so it
    // cannot be pressed again during the wait.
    start_sequence(loadeng());
}

void gameplay::ongear_change() {
    // Direction 1 is what Dashboard shows as N and 2 as R, so s2 and s3 are the matching pictures.
    // Any other value leaves the last sprite in place.
    switch (g->gear_direction()) {
        case 0:
            img->sprite = s1;
            break;
        case 1:
            img->sprite = s2;
            break;
        case 2:
            img->sprite = s3;
            break;
        default:
            break;
    }
}

void gameplay::breek() {
    if (carspeed->speed_kmh() > kBrakeSoundKmh) brake->play();
}

void gameplay::horndown() {
    horn_sound->play();
}

void gameplay::hornup() {
    horn_sound->stop();
}

void gameplay::annucement() {
    anu->play();
}

void gameplay::leftind() {
    indicator(keys::Controlleft, left_ind_light, right_ind_light);
}

void gameplay::rightind() {
    indicator(keys::Controlright, right_ind_light, left_ind_light);
}

// The two lights exclude each other, but each button keeps only its own key.
void gameplay::indicator(const char* own_key, GameObject* own_light, GameObject* other_light) {
    button_click->play();
    Store& s = ctx().store();
    // Example: with the left light on (left key 1), pressing right sets the right key to 1 and
    // swaps the lights, but the left key stays 1. The next left press therefore takes case 1 and
    // turns both lights and the sound off; one more press lights the left again.
    switch (s.get(own_key)) {
        case 0:
            s.set(own_key, 1);
            own_light->set_active(true);
            other_light->set_active(false);
            ind_sound->set_active(true);
            break;
        case 1:
            s.set(own_key, 0);
            own_light->set_active(false);
            other_light->set_active(false);
            ind_sound->set_active(false);
            break;
        default:
            break;
    }
}

void gameplay::headlights() {
    button_click->play();
    Store& s = ctx().store();
    switch (s.get(keys::Controlhead)) {
        case 0:
            s.set(keys::Controlhead, 1);
            head_light->set_active(true);
            break;
        case 1:
            s.set(keys::Controlhead, 0);
            head_light->set_active(false);
            break;
        default:
            break;
    }
}

void gameplay::mirror() {
    button_click->play();
    Store& s = ctx().store();
    switch (s.get(keys::Controlmirror)) {
        case 0:
            cam_cube->set_active(true);
            s.set(keys::Controlmirror, 1);
            break;
        case 1:
            s.set(keys::Controlmirror, 0);
            cam_cube->set_active(false);
            break;
        default:
            break;
    }
}

void gameplay::switchcamera() {
    button_click->play();
    Store& s = ctx().store();
    switch (s.get(keys::Controlcam)) {
        case 0:
            mirror_button->set_active(true);
            s.set(keys::Controlcam, 1);
            rc_camera->set_active(false);
            in_camera->set_active(true);
            // The mirror view belongs to the inside camera. If it was on when the player last
            // switched outside, its key is still 1 and the view is restored here.
            if (s.get(keys::Controlmirror) == 1) cam_cube->set_active(true);
            break;
        case 1:
            // The mirror view goes with the inside camera; its key stays, so it comes back.
            mirror_button->set_active(false);
            s.set(keys::Controlcam, 0);
            in_camera->set_active(false);
            rc_camera->set_active(true);
            cam_cube->set_active(false);
            break;
        default:
            break;
    }
}

void gameplay::controlchange() {
    Store& s = ctx().store();
    int before = s.get(keys::Controled);
    // The value indexes kSchemeCycle, so anything outside 0..2 is ignored, leaving both key and
    // scheme as they were.
    if (before < 0 || before > 2) return;
    const SchemeStep& step = kSchemeCycle[before];
    s.set(keys::Controled, step.written);
    canGroup->get_component<MobileControls>()->set_scheme(step.scheme);
}

void gameplay::re_born() {
    place_bus_at(*re);
}

// Position first, then rotation; the bus keeps its velocity in the world.
void gameplay::place_bus_at(const GameObject& marker) {
    myplayer->transform().set_position(marker.transform().position());
    myplayer->transform().set_rotation(marker.transform().rotation());
}

// ---- Objectives

void gameplay::on_trigger_enter(Collider& other) {
    GameObject& volume = other.game_object();
    // At most one reaction runs per volume. The cube tags are tried after the table, and a tag
    // found in neither does nothing.
    for (const EnterRule& rule : kEnterRules)
        if (volume.tag() == rule.tag) {
            (this->*rule.react)(volume);
            return;
        }
    for (int k = 0; k < 6; ++k)
        if (volume.tag() == kCubeTags[k]) {
            // Here k counts from 0. "cube2" has k = 1, which gives sp[1] (sp2) on level 3 and
            // sp[7] (sp8) on the others.
            int marker = mainmanu_shared::pk_levelno == kCubeLevel ? k : k + 6;
            place_bus_at(*sp[static_cast<std::size_t>(marker)]);
            return;
        }
}

void gameplay::enter_turnleft(GameObject& volume) {
    volume.set_active(false);
    turnleft_sound->play();
}

void gameplay::enter_turnright(GameObject& volume) {
    volume.set_active(false);
    turnright_sound->play();
}

// Any level uses the volume up, but traffic appears only on level 4 (motor_cars2) and level 2
// (motor_cars).
void gameplay::enter_mcars(GameObject& volume) {
    volume.set_active(false);
    if (mainmanu_shared::pk_levelno == 4) motor_cars2->set_active(true);
    if (mainmanu_shared::pk_levelno == 2) motor_cars->set_active(true);
}

void gameplay::enter_pbus(GameObject&) {
    // The volume stays active, unlike the one-shot ones, because on_trigger_exit() needs the bus
    // to leave it to stop the sound.
    beep_sound->play();
}

void gameplay::enter_arrive(GameObject& volume) {
    // The controls stay hidden until loadpick_last() brings canvs back together with the
    // completion panel.
    canvs->set_active(false);
    bt->interactable = false;
    sb->heavy_impact();
    trb->set_turbo(false);
    // Switching the volume off makes arrival a one-time event, so a second loadpick_last() cannot
    // be started from it.
    volume.set_active(false);
    freeze_bus();
    start_sequence(loadpick_last());
}

void gameplay::enter_arrow(GameObject& volume) {
    volume.set_active(false);
}

void gameplay::enter_cityhide(GameObject& volume) {
    set_far_clip(90);
    volume.set_active(false);
    city->set_active(false);
}

void gameplay::enter_cammcube(GameObject& volume) {
    stooop->set_active(true);
    volume.set_active(false);
    // The view distance depends on the level: 150 on level 4 and 140 on level 1, where m_env goes
    // too. Other levels just show stooop and use up the volume.
    if (mainmanu_shared::pk_levelno == 4) {
        city->set_active(false);
        set_far_clip(150);
    }
    if (mainmanu_shared::pk_levelno == 1) {
        city->set_active(false);
        m_env->set_active(false);
        set_far_clip(140);
    }
}

void gameplay::enter_cityshow(GameObject& volume) {
    set_far_clip(100);
    volume.set_active(false);
    city->set_active(true);
}

// The bay stays: entering it again starts another completion.
void gameplay::enter_parkingpark(GameObject&) {
    sb->heavy_impact();
    trb->set_turbo(false);
    canvs->set_active(false);
    particals->set_active(true);
    freeze_bus();
    in_camera->set_active(false);
    rc_camera->set_active(false);
    last_camera->set_active(true);
    start_sequence(loadparking_last());
}

void gameplay::on_trigger_stay(Collider& other) {
    GameObject& volume = other.game_object();
    // Tested for as long as the bus is inside, so a bus that enters fast still triggers the stop
    // once it slows below 2 km/h. Deactivating the volume keeps the panel from reopening and also
    // removes the stop from Dashboard's hint, which skips inactive ones.
    if (volume.tag() == "start_parking" && carspeed->speed_kmh() < kPassengerStopKmh) {
        passenger_panel->set_active(true);
        volume.set_active(false);
    }
}

void gameplay::on_trigger_exit(Collider& other) {
    if (other.game_object().tag() == "pbus") beep_sound->stop();
}

void gameplay::on_collision_enter(const Collision& collision) {
    if (collision.game_object().tag() != "parkingfail") return;
    ctx().device().vibrate();
    // From 3 chances, the first two touches show 2 and then 1. The third reaches 0, which freezes
    // the bus and starts the failure sequence instead of updating the label.
    --fail_count;
    if (fail_count <= 0) {
        freeze_bus();
        alarm_sound->set_active(true);
        start_sequence(loadparking_fail());
    } else if (mainmanu_shared::formode == 2) {
        fail_txt->text = std::to_string(fail_count);
    }
}

// Ends the stop begun in on_trigger_stay(): the panel closes and the passenger object appears.
void gameplay::btnok() {
    passenger_panel->set_active(false);
    passenger->set_active(true);
}

// Frozen, the bus's body is kinematic: nothing pushes it any more.
void gameplay::freeze_bus() {
    if (auto* body = game_object().get_component<RigidBody>()) body->set_kinematic(true);
}

// ---- Outcome

void gameplay::pk_nxtlevel() {
    loading_pnl->set_active(true);
    start_sequence(loadpknxt());
}

void gameplay::pr_nxtlevel() {
    loading_pnl->set_active(true);
    start_sequence(loadprnxt());
}

void gameplay::restart() {
    loading_pnl->set_active(true);
    start_sequence(loadrestart());
}

void gameplay::gametomain() {
    loading_pnl->set_active(true);
    start_sequence(loadmain());
}

void gameplay::pause() {
    ctx().audio().set_master_volume(0);
    // Scale 0 holds every game_seconds() wait, such as the engine start or a pending result panel,
    // until resume() sets it back to 1. Waits on real_seconds() carry on.
    ctx().time().set_scale(0);
    pausepanel->set_active(true);
}

void gameplay::resume() {
    ctx().audio().set_master_volume(mainmanu_shared::forsound ? 0 : 1);
    ctx().time().set_scale(1);
    // Hiding comes before showing because it covers all banners; in the other order the top banner
    // would vanish as soon as it was requested.
    AdsManager::instance->hideAllAdmobBanners();
    pausepanel->set_active(false);
    AdsManager::instance->showAdmobAdpativeBannerTop();
}

void gameplay::reward_panel_on() {
    reward_panel->set_active(true);
}

void gameplay::reward_panel_off() {
    reward_panel->set_active(false);
}

void gameplay::reward_coins() {
    // Set before the reward sequence begins; start() puts it back to 1, so the 2 lasts until the
    // next level load at most.
    mainmanu_shared::reward_coins_count = 2;
    ad_loading_panel->set_active(true);
    start_sequence(loadreward());
}

// ---- Sequences

Sequence gameplay::loadeng() {
    co_await game_seconds(2);
    strt->set_engine_running(true);
}

Sequence gameplay::loadpick_last() {
    rc_camera->set_active(false);
    in_camera->set_active(false);
    last_camera->set_active(true);
    fire_works->set_active(true);
    co_await game_seconds(6);
    // Silence lasts until something sets the volume again, normally start() in the next scene
    // load.
    ctx().audio().set_master_volume(0);
    pk_cmpltpanel->set_active(true);
    canvs->set_active(true);
}

Sequence gameplay::loadparking_last() {
    parkingend_sound->set_active(true);
    co_await game_seconds(6);
    ctx().audio().set_master_volume(0);
    pr_cmpltpanel->set_active(true);
    canvs->set_active(true);
}

// Unlike the two success sequences, this one does not reactivate canvs, because the failure path
// in on_collision_enter() never hid it.
Sequence gameplay::loadparking_fail() {
    co_await game_seconds(4);
    ctx().audio().set_master_volume(0);
    pr_failpanel->set_active(true);
}

// The transitions wait in real time, so a paused level still leaves.
Sequence gameplay::loadpknxt() {
    co_await real_seconds(6);
    // The banners go a second before the load, so the old level's banner is down before the next
    // start() asks for its own.
    AdsManager::instance->hideAllAdmobBanners();
    co_await real_seconds(1);
    // The number changes only after the waits, so trigger code that still runs meanwhile sees the
    // old level. From level 9 it becomes 10 and the same scene reloads, with start() building the
    // new level; from level 10 the number stays and the menu loads.
    if (mainmanu_shared::pk_levelno < kLevelsPerMode) {
        ++mainmanu_shared::pk_levelno;
        ctx().scenes().load(ctx().scenes().active_index());
    } else {
        ctx().scenes().load("mainmanu");
    }
}

Sequence gameplay::loadprnxt() {
    co_await real_seconds(6);
    AdsManager::instance->hideAllAdmobBanners();
    co_await real_seconds(1);
    if (mainmanu_shared::pr_levelno < kLevelsPerMode) {
        // Raising pr_levelno is enough to pick the next parking level, since Method1() reads it on
        // reload as long as pk_levelno is out of range.
        ++mainmanu_shared::pr_levelno;
        ctx().scenes().load(ctx().scenes().active_index());
    } else {
        ctx().scenes().load("mainmanu");
    }
}

Sequence gameplay::loadrestart() {
    co_await real_seconds(6);
    AdsManager::instance->hideAllAdmobBanners();
    co_await real_seconds(1);
    // Neither level number is touched, so the reloaded scene sets up the same level again with
    // fresh chances and cockpit keys.
    ctx().scenes().load(ctx().scenes().active_index());
}

Sequence gameplay::loadmain() {
    co_await real_seconds(6);
    AdsManager::instance->hideAllAdmobBanners();
    co_await real_seconds(1);
    ctx().scenes().load("mainmanu");
}

Sequence gameplay::loadreward() {
    // This wait uses game time, unlike the exit sequences, so while the scale is 0 both panels
    // stay up and the ad is not requested.
    co_await game_seconds(2);
    reward_panel->set_active(false);
    ad_loading_panel->set_active(false);
    AdsManager::instance->ShowAdmobRewardedVideoAd();
}

}  // namespace cb
