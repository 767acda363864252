// The menu's first frame, its panels and navigation, the sound toggle, the two web pages,
// and the real-time wait between showroom and mode panel.
#include <gtest/gtest.h>

#include <ostream>

#include "ads/ads_manager.h"
#include "menu/field_binding.h"
#include "menu/mainmanu.h"
#include "menu/menu_fixture.h"

namespace cb::test {
namespace {

using Navigation = MenuFixture;

// One entry into the menu: the stored flag `c` and the coin balance before it, and what both must
// read after its first frame.
struct BonusCase {
    int c_before, coins_before;
    int c_after, coins_after;
};
// Gives a failing case a readable name. The two starting values suffice, since no two cases share
// them.
inline std::ostream& operator<<(std::ostream& os, const BonusCase& k) {
    return os << "c " << k.c_before << ", coins " << k.coins_before;
}

class WelcomeBonus : public MenuFixture, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(WelcomeBonus, GrantedOnlyWhileTheFlagIsZeroOrLess) {
    const BonusCase& k = GetParam();
    // Both values go into the store before the menu is entered, because the bonus is decided
    // during the menu's first frame.
    app.store.set("c", k.c_before);
    app.store.set("coins", k.coins_before);
    enter_menu();
    EXPECT_EQ(app.store.get("c"), k.c_after);
    EXPECT_EQ(coins(), k.coins_after);
}

// The bonus is 300 coins and raises the flag by one instead of setting it to 1. So 120 coins with
// flag 0 become 420 with flag 1, while flag -1 with 10 coins ends at flag 0 and 310 coins. A flag
// of 0 still counts as not granted.
INSTANTIATE_TEST_SUITE_P(Menu, WelcomeBonus,
                         ::testing::Values(BonusCase{0, 0, 1, 300}, BonusCase{0, 120, 1, 420},
                                           BonusCase{1, 0, 1, 0}, BonusCase{5, 40, 5, 40},
                                           BonusCase{-1, 10, 0, 310}));

// Reloads the menu twice on the same store. The flag left at 1 by the first entry must block the
// grant, so 300 coins stay 300 instead of growing to 900.
TEST_F(Navigation, WelcomeBonusOncePerStoreAcrossMenuEntries) {
    enter_menu();
    EXPECT_EQ(coins(), 300);
    app.runtime->load("mainmanu");
    frames(2);
    app.runtime->load("mainmanu");
    frames(2);
    EXPECT_EQ(coins(), 300);
    EXPECT_EQ(app.store.get("c"), 1);
}

// These statics outlive a scene, so a value from the last run would leak into the next if the
// first frame did not write it. Each one is seeded with a value that differs from the expected
// result, except `formode`, which must come through unchanged.
TEST_F(Navigation, FirstFrameSetsUpTheRunAndClearsTheChoice) {
    mainmanu::forbus = 4;
    mainmanu::formode = 2;
    mainmanu::pk_levelno = 3;
    mainmanu::pr_levelno = 7;
    mainmanu::reward_coins_count = 2;
    // A clock stopped before entry has to run again afterwards. Otherwise waits on game time would
    // not end in the menu.
    app.runtime->time().set_scale(0);
    enter_menu();
    EXPECT_EQ(app.runtime->time().scale(), 1);
    EXPECT_EQ(mainmanu::reward_coins_count, 1);
    EXPECT_EQ(mainmanu::forbus, 1);
    EXPECT_EQ(mainmanu::pk_levelno, 0);
    EXPECT_EQ(mainmanu::pr_levelno, 0);
    EXPECT_EQ(mainmanu::formode, 2) << "the mode is kept";
    EXPECT_TRUE(shown("Canvas/main"));
    EXPECT_EQ(paint(), &texture(1));
}

TEST_F(Navigation, VolumeFollowsTheMuteFlagOnEntry) {
    // In `forsound`, true means muted: the expected volume is 0 for true and 1 for false.
    mainmanu::forsound = true;
    enter_menu();
    EXPECT_EQ(app.runtime->audio().master_volume(), 0);
    mainmanu::forsound = false;
    app.runtime->load("mainmanu");
    frames(2);
    EXPECT_EQ(app.runtime->audio().master_volume(), 1);
}

// Call counts add up over scene loads, so the expected totals run 0, 1, 2. The third entry shows
// banners without `ad_count` being set again, so entering the menu must not use it up.
TEST_F(Navigation, BannersOnlyOnEntriesAfterALevelWasPlayed) {
    enter_menu();
    EXPECT_EQ(calls("showAdmobAdpativeBannerTop"), 0);
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 0);
    // What the level scene's set-up does.
    gameplay_shared::ad_count = 1;
    app.runtime->load("mainmanu");
    frames(2);
    EXPECT_EQ(calls("showAdmobAdpativeBannerTop"), 1);
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 1);
    app.runtime->load("mainmanu");
    frames(2);
    EXPECT_EQ(calls("showAdmobAdpativeBannerTop"), 2);
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 2);
}

TEST_F(Navigation, MainToShowroomAndBackWithTheirBanners) {
    enter_menu();
    press("maintocar");
    EXPECT_TRUE(shown("Canvas/showroom"));
    EXPECT_FALSE(shown("Canvas/main"));
    // The first entry shows no banners, so these counts start at zero and come from the panel
    // changes alone.
    EXPECT_EQ(calls("hideAllAdmobBanners"), 1);
    EXPECT_EQ(calls("showAdmobAdpativeBannerTop"), 1);
    press("cartomain");
    EXPECT_TRUE(shown("Canvas/main"));
    EXPECT_FALSE(shown("Canvas/showroom"));
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 1);
}

TEST_F(Navigation, ShowroomAlwaysOpensOnTheSameView) {
    enter_menu();
    auto* cam = at("showroom/camera").get_component<ShowroomCamera>();
    // Turns the camera away from its opening view first; otherwise the check would also pass if
    // opening the showroom left the orbit alone.
    cam->set_orbit(10, 30);
    press("maintocar");
    EXPECT_FLOAT_EQ(cam->orbit_x(), 153);
    EXPECT_FLOAT_EQ(cam->orbit_y(), 0.1f);
    press("cartomode");
    // Outlasts the loading panel (about 5 s) and the ad notice (about 2.5 s) that follow
    // `cartomode`. Before that, a cover would take the tap on `modetocar`.
    run_for(7.6);
    cam->set_orbit(-40, 20);
    press("modetocar");
    EXPECT_FLOAT_EQ(cam->orbit_x(), 153);
    EXPECT_FLOAT_EQ(cam->orbit_y(), 0.1f);
    EXPECT_TRUE(shown("Canvas/showroom"));
    EXPECT_FALSE(shown("Canvas/mode"));
}

// The mute flag at entry and the master volume expected once the exit panel is closed again.
struct ExitCase {
    bool muted;
    float volume_after;
};
inline std::ostream& operator<<(std::ostream& os, const ExitCase& k) {
    return os << (k.muted ? "muted" : "sound on");
}

class ExitPanel : public MenuFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPanel, SilentWhileShownThenTheMuteFlagDecides) {
    mainmanu::forsound = GetParam().muted;
    enter_menu();
    press("maintoexit");
    EXPECT_TRUE(shown("Canvas/exit"));
    EXPECT_FALSE(shown("Canvas/main"));
    // Opening the exit panel silences the game whatever the flag says. The case with sound on
    // proves it, since a muted menu is at 0 already.
    EXPECT_EQ(app.runtime->audio().master_volume(), 0);
    EXPECT_EQ(calls("hideAllAdmobBanners"), 1);
    EXPECT_EQ(calls("showAdmobAdpativeBannerTop"), 1);
    press("exittomain");
    EXPECT_TRUE(shown("Canvas/main"));
    EXPECT_FALSE(shown("Canvas/exit"));
    // Closing the panel works the volume out from the flag again: 1 with sound on, 0 when muted.
    // Restoring a fixed 1 would unmute a player who had chosen silence.
    EXPECT_EQ(app.runtime->audio().master_volume(), GetParam().volume_after);
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 1);
}

INSTANTIATE_TEST_SUITE_P(Menu, ExitPanel, ::testing::Values(ExitCase{false, 1}, ExitCase{true, 0}));

// Opening the exit panel must not quit by itself; the request comes from the button on it.
TEST_F(Navigation, QuitEndsTheApp) {
    enter_menu();
    press("maintoexit");
    EXPECT_FALSE(app.runtime->quit_requested());
    press("quitgame");
    EXPECT_TRUE(app.runtime->quit_requested());
}

// Pressing a mode button sets `formode` at once, 1 for pick and 2 for parking. Going back to the
// mode panel does not undo it, so it still reads 2 at the end with no level chosen.
TEST_F(Navigation, ModeButtonsSetTheModeEvenWhenNothingIsChosen) {
    enter_menu();
    press("maintocar");
    press("cartomode");
    run_for(7.6);
    press("modetopick");
    EXPECT_EQ(mainmanu::formode, 1);
    EXPECT_TRUE(shown("Canvas/pick_levels"));
    EXPECT_FALSE(shown("Canvas/mode"));
    press("picktomode");
    EXPECT_TRUE(shown("Canvas/mode"));
    EXPECT_FALSE(shown("Canvas/pick_levels"));
    press("modetoparking");
    EXPECT_EQ(mainmanu::formode, 2);
    EXPECT_TRUE(shown("Canvas/parking_levels"));
    press("parkingtomode");
    EXPECT_TRUE(shown("Canvas/mode"));
    EXPECT_EQ(mainmanu::formode, 2);
}

// The button shown names the action it offers, so `sound_off` is visible while sound is on.
// `press` looks for a shown button, so the second press also fails if the first did not swap them.
TEST_F(Navigation, MuteAndUnmuteSwapTheirButtons) {
    enter_menu();
    press("soundoff");
    EXPECT_TRUE(mainmanu::forsound);
    EXPECT_EQ(app.runtime->audio().master_volume(), 0);
    EXPECT_TRUE(shown("Canvas/main/sound_on"));
    EXPECT_FALSE(shown("Canvas/main/sound_off"));
    press("soundon");
    EXPECT_FALSE(mainmanu::forsound);
    EXPECT_EQ(app.runtime->audio().master_volume(), 1);
    EXPECT_FALSE(shown("Canvas/main/sound_on"));
    EXPECT_TRUE(shown("Canvas/main/sound_off"));
}

TEST_F(Navigation, RateAndPrivacyOpenTheAddressesOfTheBuildSettings) {
    enter_menu();
    press("Rate_Us");
    press("PrivacyPolicy");
    const auto& urls = app.runtime->engine_device().opened_urls();
    // Asserted, not expected, because the two lines below index the list and would read past its
    // end if an address had not been opened.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], kStoreUrl);
    EXPECT_EQ(urls[1], kPrivacyUrl);
}

TEST_F(Navigation, AnAddressTheDeviceRefusesLeavesTheMenuAsItWas) {
    enter_menu();
    // Changed after the menu's first frame, so the handler has to read the setting when pressed.
    // An address kept from entry would be opened and the list below would not be empty.
    app.runtime->set_setting("store_url", "file:///etc/passwd");
    press("Rate_Us");
    EXPECT_TRUE(app.runtime->engine_device().opened_urls().empty());
    EXPECT_EQ(app.runtime->engine_device().error_log().size(), 1u);
    EXPECT_TRUE(shown("Canvas/main"));
}

// A handler's name without the `mainmanu.` prefix, and how many times one call of it plays the
// click.
struct ClickCase {
    const char* handler;
    int clicks;
};
inline std::ostream& operator<<(std::ostream& os, const ClickCase& k) {
    return os << k.handler;
}

class ClickSound : public MenuFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickSound, PlayedByNavigationNotByTogglesOrLinks) {
    enter_menu();
    auto* click = at("menu/click").get_component<AudioSource>();
    // The count is taken just before the call, so only plays caused by the handler itself are
    // measured.
    unsigned before = click->play_count();
    // Calls the handler directly instead of tapping. Many of these buttons sit on panels hidden
    // after entry, such as the one for `pk_level3`, and `press` would find no shown button.
    find_handler(menu(), GetParam().handler)();
    EXPECT_EQ(static_cast<int>(click->play_count() - before), GetParam().clicks)
        << GetParam().handler;
}

// Moving between panels and choosing a level click once. Quitting, the sound toggle, the web
// links, the bus arrows and the reward handlers do not.
INSTANTIATE_TEST_SUITE_P(Menu, ClickSound,
                         ::testing::Values(ClickCase{"maintoexit", 1}, ClickCase{"exittomain", 1},
                                           ClickCase{"maintocar", 1}, ClickCase{"cartomain", 1},
                                           ClickCase{"cartomode", 1}, ClickCase{"modetocar", 1},
                                           ClickCase{"modetopick", 1}, ClickCase{"picktomode", 1},
                                           ClickCase{"modetoparking", 1},
                                           ClickCase{"parkingtomode", 1}, ClickCase{"pk_level3", 1},
                                           ClickCase{"parking_level9", 1}, ClickCase{"quitgame", 0},
                                           ClickCase{"soundoff", 0}, ClickCase{"soundon", 0},
                                           ClickCase{"Rate_Us", 0}, ClickCase{"PrivacyPolicy", 0},
                                           ClickCase{"left", 0}, ClickCase{"right", 0},
                                           ClickCase{"reward_panel_on", 0},
                                           ClickCase{"reward_coins", 0}));

// The showroom-to-mode wait runs on real time: a time scale of 0 does not lengthen it.
TEST_F(Navigation, ShowroomToModeWaitsInRealTime) {
    enter_menu();
    press("maintocar");
    press("cartomode");
    // Stopped after the press, so the whole wait has to run on the real clock.
    app.runtime->time().set_scale(0);
    EXPECT_TRUE(shown("Canvas/loading"));
    EXPECT_FALSE(shown("Canvas/showroom"));
    EXPECT_TRUE(shown("Canvas/mode")) << "the mode panel waits behind the loading panel";
    // The steps add up to 4.9, 5.1, 7.4 and 7.6 s, which brackets the two changes: loading gives
    // way to the ad notice near 5 s, and the notice goes near 7.5 s.
    run_for(4.9);
    EXPECT_TRUE(shown("Canvas/loading"));
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    run_for(0.2);
    EXPECT_FALSE(shown("Canvas/loading"));
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    // The bar's animator must stand at its beginning once the panel is hidden, ready for the next
    // wait.
    EXPECT_EQ(at("Canvas/loading/bar").get_component<Animator>()->time(), 0);
    run_for(2.3);
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    // The interstitial belongs to the end of the notice, so 7.4 s in it must not have been asked
    // for yet.
    EXPECT_EQ(calls("showAdmobInterstitial"), 0);
    run_for(0.2);
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    EXPECT_EQ(calls("showAdmobInterstitial"), 1);
    EXPECT_TRUE(shown("Canvas/mode"));
}

TEST_F(Navigation, LoadingPanelCoversTheModeButtonsDuringTheWait) {
    enter_menu();
    press("maintocar");
    press("cartomode");
    run_for(1);
    // `press` accepts this button because the mode panel is active behind the cover. The tap at
    // its centre then lands on the loading panel, so `formode` stays 0 and no level panel opens.
    press("modetopick");
    EXPECT_EQ(mainmanu::formode, 0);
    EXPECT_FALSE(shown("Canvas/pick_levels"));
}

}  // namespace
}  // namespace cb::test
