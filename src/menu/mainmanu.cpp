/*
 * Runs the menu from first frame to level load. Button handlers swap panels and write the shared
 * statics (mode, level number, bus, mute), which outlive this scene and tell the level what to
 * build. The showroom works by state: the arrows and a purchase change only the index or the
 * store, and the next update redraws price, paint, arrows and lock from them. Whatever takes time,
 * such as loading panels, ads and short messages, runs as a sequence started by a handler. The
 * level number must be stored before loadlevel ends, because that sequence loads the level scene.
 */
#include "menu/mainmanu.h"

#include <string>

#include "ads/ads_manager.h"
#include "state/coins.h"

namespace cb {

namespace {

// The showroom's six buses, indexed by `forbus`; bus 1 is free and always owned.
struct Bus {
    // The label's text is separate from the amount charged, so a price change has to be made in
    // both.
    const char* price_text;
    int price;
    // Store key of the purchase: a value of 1 or more means owned. Null for bus 1, which needs no
    // purchase.
    const char* owned_key;
};
// Element 0 is a filler that lets the bus number serve as the index: bus 3 reads element 3, 1500
// coins.
constexpr std::array<Bus, 7> kBuses{{
    {nullptr, 0, nullptr},
    {"Free", 0, nullptr},
    {"1000$", 1000, keys::bus[2]},
    {"1500$", 1500, keys::bus[3]},
    {"1800$", 1800, keys::bus[4]},
    {"2000$", 2000, keys::bus[5]},
    {"2300$", 2300, keys::bus[6]},
}};
constexpr int kFirstBus = 1;
constexpr int kLastBus = 6;

// The view the showroom always opens on.
constexpr float kShowroomOrbitX = 153.0f;
constexpr float kShowroomOrbitY = 0.1f;

constexpr int kWelcomeBonus = 300;

// The ads manager must exist before the menu's first call here.
AdsManager& ads() {
    return *AdsManager::instance;
}

void show(GameObject* o) {
    o->set_active(true);
}
void hide(GameObject* o) {
    o->set_active(false);
}

}  // namespace

void mainmanu::fields(FieldVisitor& v) {
    v("mainmnau_panel", mainmnau_panel);
    v("exit_panel", exit_panel);
    v("bus_selection_panel", bus_selection_panel);
    v("mode_panel", mode_panel);
    v("pick_level", pick_level);
    v("parking_level", parking_level);
    v("loading_panel", loading_panel);
    v("ad_loading_panel", ad_loading_panel);
    v("loading_bar", loading_bar);
    v("onbtn", onbtn);
    v("offbtn", offbtn);
    v("btnclickl", btnclickl);
    v("rc", rc);
    v("leftbtn", leftbtn);
    v("rightbtn", rightbtn);
    v("buybtn", buybtn);
    v("lockimg", lockimg);
    v("price_txt", price_txt);
    v("mat1", mat1);
    // The names count from 1 and the array from 0, so the name's number is the bus number: bus 3
    // wears paints[2], "t3".
    v("t1", paints[0]);
    v("t2", paints[1]);
    v("t3", paints[2]);
    v("t4", paints[3]);
    v("t5", paints[4]);
    v("t6", paints[5]);
    v("sorry_txt", sorry_txt);
    v("puchased_txt", puchased_txt);
    v("error_sound", error_sound);
    v("unlock_sound", unlock_sound);
    v("txt1", txt1);
    v("txt", txt);
    v("reward_panel", reward_panel);
}

void mainmanu::start() {
    // A level may have been left while paused. With the scale still 0, the game-time waits below,
    // the one before the level load among them, would never end.
    ctx().time().set_scale(1);
    // Back to the default purpose; reward_coins() sets 2 when the player asks for coins here.
    reward_coins_count = 1;
    Store& store = ctx().store();
    // The stored marker makes this a one-time gift: it is raised to at least 1 right after the
    // coins are added, and later visits to the menu skip the block.
    if (store.get(keys::bonus) <= 0) {
        add_coins(store, kWelcomeBonus);
        store.set(keys::bonus, store.get(keys::bonus) + 1);
    }
    // The statics keep their values across scenes, so the choice is cleared on each entry. A
    // leftover pk_levelno would win over a parking level chosen next, since the level's spawn code
    // looks at it first.
    forbus = 1;
    pk_levelno = 0;
    pr_levelno = 0;
    // On the first entry after launch the start screen has already asked for both banners.
    if (gameplay_shared::ad_count == 1) {
        ads().showAdmobAdpativeBannerTop();
        ads().showAdMobRectangleBannerBottomLeft();
    }
    // Takes the mute choice from the static, so it survives the trip through a level.
    apply_volume();
}

void mainmanu::update() {
    refresh_balance();
    showroom_pass();
}

// The scene's buttons are bound by these strings, so renaming one here means changing the scene
// too.
void mainmanu::handlers(HandlerVisitor& h) {
    h("maintoexit", &mainmanu::maintoexit);
    h("exittomain", &mainmanu::exittomain);
    h("quitgame", &mainmanu::quitgame);
    h("maintocar", &mainmanu::maintocar);
    h("cartomain", &mainmanu::cartomain);
    h("cartomode", &mainmanu::cartomode);
    h("modetocar", &mainmanu::modetocar);
    h("modetopick", &mainmanu::modetopick);
    h("picktomode", &mainmanu::picktomode);
    h("modetoparking", &mainmanu::modetoparking);
    h("parkingtomode", &mainmanu::parkingtomode);
    h("soundoff", &mainmanu::soundoff);
    h("soundon", &mainmanu::soundon);
    h("Rate_Us", &mainmanu::Rate_Us);
    h("PrivacyPolicy", &mainmanu::PrivacyPolicy);
    h("left", &mainmanu::left);
    h("right", &mainmanu::right);
    h("buyy", &mainmanu::buyy);
    h("pk_level1", &mainmanu::pk_level1);
    h("pk_level2", &mainmanu::pk_level2);
    h("pk_level3", &mainmanu::pk_level3);
    h("pk_level4", &mainmanu::pk_level4);
    h("pk_level5", &mainmanu::pk_level5);
    h("pk_level6", &mainmanu::pk_level6);
    h("pk_level7", &mainmanu::pk_level7);
    h("pk_level8", &mainmanu::pk_level8);
    h("pk_level9", &mainmanu::pk_level9);
    h("pk_level10", &mainmanu::pk_level10);
    h("parking_level1", &mainmanu::parking_level1);
    h("parking_level2", &mainmanu::parking_level2);
    h("parking_level3", &mainmanu::parking_level3);
    h("parking_level4", &mainmanu::parking_level4);
    h("parking_level5", &mainmanu::parking_level5);
    h("parking_level6", &mainmanu::parking_level6);
    h("parking_level7", &mainmanu::parking_level7);
    h("parking_level8", &mainmanu::parking_level8);
    h("parking_level9", &mainmanu::parking_level9);
    h("parking_level10", &mainmanu::parking_level10);
    h("reward_panel_on", &mainmanu::reward_panel_on);
    h("reward_panel_off", &mainmanu::reward_panel_off);
    h("reward_coins", &mainmanu::reward_coins);
}

// ---- Navigation

void mainmanu::maintoexit() {
    click();
    // Silence behind the quit question, whatever the mute button says.
    ctx().audio().set_master_volume(0);
    // Clears the rectangle along with the rest, then asks for the top banner again, so only that
    // one accompanies the quit question.
    ads().hideAllAdmobBanners();
    ads().showAdmobAdpativeBannerTop();
    show(exit_panel);
    hide(mainmnau_panel);
}

void mainmanu::exittomain() {
    // Comes before the click, which would be silent at the volume of 0 that maintoexit() left.
    apply_volume();
    click();
    show(mainmnau_panel);
    hide(exit_panel);
    ads().showAdMobRectangleBannerBottomLeft();
}

void mainmanu::quitgame() {
    ctx().device().quit();
}

void mainmanu::maintocar() {
    // The rectangle is dropped for the showroom; cartomain() asks for it again on the way back.
    ads().hideAllAdmobBanners();
    ads().showAdmobAdpativeBannerTop();
    click();
    open_showroom_view();
    show(bus_selection_panel);
    hide(mainmnau_panel);
}

void mainmanu::cartomain() {
    click();
    show(mainmnau_panel);
    hide(bus_selection_panel);
    ads().showAdMobRectangleBannerBottomLeft();
}

void mainmanu::cartomode() {
    click();
    // Covers the change of panels that loadmod() makes underneath.
    show(loading_panel);
    start_sequence(loadmod());
}

void mainmanu::modetocar() {
    click();
    open_showroom_view();
    hide(mode_panel);
    show(bus_selection_panel);
}

void mainmanu::modetopick() {
    click();
    // The level scene reads this too: 1 is pick-and-drop, 2 is parking. It decides the scenery
    // there and which unlock count a completed level raises.
    formode = 1;
    hide(mode_panel);
    show(pick_level);
}

void mainmanu::picktomode() {
    click();
    hide(pick_level);
    show(mode_panel);
}

void mainmanu::modetoparking() {
    click();
    formode = 2;
    hide(mode_panel);
    show(parking_level);
}

void mainmanu::parkingtomode() {
    click();
    hide(parking_level);
    show(mode_panel);
}

void mainmanu::soundoff() {
    show(onbtn);
    hide(offbtn);
    // True means muted, the reverse of what the name suggests; apply_volume() reads it the same
    // way.
    forsound = true;
    ctx().audio().set_master_volume(0);
}

void mainmanu::soundon() {
    hide(onbtn);
    show(offbtn);
    forsound = false;
    ctx().audio().set_master_volume(1);
}

// Both addresses are settings of the build. The device refuses anything but http(s), an
// empty setting included, and logs it; the menu carries on either way.
void mainmanu::Rate_Us() {
    ctx().device().open_url(ctx().setting("store_url"));
}

void mainmanu::PrivacyPolicy() {
    ctx().device().open_url(ctx().setting("privacy_url"));
}

// ---- Showroom

// The arrows are bounded by visibility alone: the pass hides them at bus 1 and bus 6.
void mainmanu::left() {
    forbus = forbus - 1;
}

void mainmanu::right() {
    forbus = forbus + 1;
}

void mainmanu::buyy() {
    // Bus 1 is turned away with the out-of-range numbers because it has no price and a null key,
    // which must not reach the store.
    if (forbus <= kFirstBus || forbus > kLastBus) return;
    const Bus& bus = kBuses[static_cast<std::size_t>(forbus)];
    Store& store = ctx().store();
    // Payment comes first, and a refusal returns before anything is marked as owned. With too few
    // coins for bus 2 at 1000, the player gets the sound and the message, and the lock stays.
    if (!spend_coins(store, bus.price)) {
        error_sound->play();
        show(sorry_txt);
        start_sequence(loadsorry());
        return;
    }
    // This is what makes the purchase last. The next showroom pass reads the key, finds at least 1
    // and keeps the button and lock hidden; hiding them below only spares the wait for that pass.
    store.set(bus.owned_key, store.get(bus.owned_key) + 1);
    hide(buybtn);
    hide(lockimg);
    show(puchased_txt);
    unlock_sound->play();
    start_sequence(loadpurched());
}

// ---- Level buttons

void mainmanu::pk_level1() {
    level_button(pk_levelno, pick_level, 1);
}
void mainmanu::pk_level2() {
    level_button(pk_levelno, pick_level, 2);
}
void mainmanu::pk_level3() {
    level_button(pk_levelno, pick_level, 3);
}
void mainmanu::pk_level4() {
    level_button(pk_levelno, pick_level, 4);
}
void mainmanu::pk_level5() {
    level_button(pk_levelno, pick_level, 5);
}
void mainmanu::pk_level6() {
    level_button(pk_levelno, pick_level, 6);
}
void mainmanu::pk_level7() {
    level_button(pk_levelno, pick_level, 7);
}
void mainmanu::pk_level8() {
    level_button(pk_levelno, pick_level, 8);
}
void mainmanu::pk_level9() {
    level_button(pk_levelno, pick_level, 9);
}
void mainmanu::pk_level10() {
    level_button(pk_levelno, pick_level, 10);
}
void mainmanu::parking_level1() {
    level_button(pr_levelno, parking_level, 1);
}
void mainmanu::parking_level2() {
    level_button(pr_levelno, parking_level, 2);
}
void mainmanu::parking_level3() {
    level_button(pr_levelno, parking_level, 3);
}
void mainmanu::parking_level4() {
    level_button(pr_levelno, parking_level, 4);
}
void mainmanu::parking_level5() {
    level_button(pr_levelno, parking_level, 5);
}
void mainmanu::parking_level6() {
    level_button(pr_levelno, parking_level, 6);
}
void mainmanu::parking_level7() {
    level_button(pr_levelno, parking_level, 7);
}
void mainmanu::parking_level8() {
    level_button(pr_levelno, parking_level, 8);
}
void mainmanu::parking_level9() {
    level_button(pr_levelno, parking_level, 9);
}
void mainmanu::parking_level10() {
    level_button(pr_levelno, parking_level, 10);
}

// The stored count is not consulted here: a closed level's lock lies over its button and
// takes the press.
void mainmanu::level_button(int& levelno, GameObject* panel, int number) {
    click();
    // The reference is pk_levelno or pr_levelno, so the choice outlives the menu. pk_level7()
    // stores 7, and the level scene then spawns the bus at its seventh pick-and-drop marker.
    levelno = number;
    hide(panel);
    show(loading_panel);
    start_sequence(loadlevel());
}

// ---- Rewarded coins

void mainmanu::reward_panel_on() {
    show(reward_panel);
}

void mainmanu::reward_panel_off() {
    hide(reward_panel);
}

void mainmanu::reward_coins() {
    // Set before the wait, so the purpose is in place by the time loadreward() asks for the ad.
    reward_coins_count = 2;
    show(ad_loading_panel);
    start_sequence(loadreward());
}

// ---- Every frame

void mainmanu::refresh_balance() {
    // Read from the store every frame, so coins spent or earned show up without any handler having
    // to refresh the labels.
    txt1->text = std::to_string(ctx().store().get(keys::coins));
    txt->text = std::to_string(ctx().store().get(keys::coins));
    txt->set_enabled(true);
}

void mainmanu::showroom_pass() {
    // Outside 1 to 6 the showroom keeps its last look. Without this, a forbus of 0 would index the
    // paints at -1.
    if (forbus < kFirstBus || forbus > kLastBus) return;
    const Bus& bus = kBuses[static_cast<std::size_t>(forbus)];
    price_txt->text = bus.price_text;
    paint(paints[static_cast<std::size_t>(forbus - 1)]);
    // These two lines are the only limit on left() and right(): at bus 1 the left arrow goes, at
    // bus 6 the right one.
    leftbtn->set_active(forbus != kFirstBus);
    rightbtn->set_active(forbus != kLastBus);
    // The price stays on the label after a purchase; only the buy button and lock go.
    bool owned = bus.owned_key == nullptr || ctx().store().get(bus.owned_key) >= 1;
    // Set on every pass, both ways, so stepping from an owned bus to an unowned one brings the
    // button and lock back.
    buybtn->set_active(!owned);
    lockimg->set_active(!owned);
}

// The material is shared by every scene of the app run, so the level's bus wears the paint
// last shown here. Setting it only on a change keeps renderers from re-uploading it.
void mainmanu::paint(Texture* texture) {
    if (mat1->main_texture() != texture) mat1->set_main_texture(texture);
}

void mainmanu::click() {
    btnclickl->play();
}

void mainmanu::apply_volume() {
    ctx().audio().set_master_volume(forsound ? 0.0f : 1.0f);
}

void mainmanu::open_showroom_view() {
    // Both ways into the showroom come through here, so an angle the player left behind is not
    // kept.
    rc->set_orbit(kShowroomOrbitX, kShowroomOrbitY);
}

// ---- Sequences

// Real time, so a time scale left at 0 cannot hold the menu behind the loading panel.
Sequence mainmanu::loadmod() {
    // The panels change at the start of the wait, so the mode panel is ready when the loading
    // panel goes 5 seconds later.
    hide(bus_selection_panel);
    show(mode_panel);
    co_await real_seconds(5);
    show(ad_loading_panel);
    hide(loading_panel);
    // Rewound for loadlevel(), which uses the same loading panel next.
    loading_bar->reset();
    co_await real_seconds(2.5);
    hide(ad_loading_panel);
    ads().showAdmobInterstitial();
}

// Game time, 12.5 s in all; it waits for no ad result and always ends in the level.
Sequence mainmanu::loadlevel() {
    ads().showAdMobRectangleBannerBottomLeft();
    co_await game_seconds(3);
    // The bar is held while the ad panel is up and enabled again after the interstitial is
    // requested, so it does not run on unseen.
    loading_bar->set_enabled(false);
    show(ad_loading_panel);
    loading_bar->reset();
    co_await game_seconds(2.5);
    hide(ad_loading_panel);
    ads().showAdmobInterstitial();
    loading_bar->set_enabled(true);
    co_await game_seconds(5);
    // Banners come down 2 seconds ahead of the load, so the rectangle requested at the top of this
    // sequence is not carried into the level.
    ads().hideAllAdmobBanners();
    co_await game_seconds(2);
    ctx().scenes().load("gameplay");
}

Sequence mainmanu::loadpurched() {
    co_await game_seconds(1);
    hide(puchased_txt);
}

Sequence mainmanu::loadsorry() {
    co_await game_seconds(1);
    hide(sorry_txt);
}

Sequence mainmanu::loadreward() {
    co_await game_seconds(2);
    // Both panels close before the ad is requested, so the player returns to the plain menu
    // whether or not an ad appears.
    hide(reward_panel);
    hide(ad_loading_panel);
    ads().ShowAdmobRewardedVideoAd();
}

}  // namespace cb
