// The level buttons and their 12.5 s of game time to the level, the lock displays of the two
// level panels, and the unlock marker.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/fixture.h"
#include "menu/field_binding.h"
#include "menu/levellock.h"
#include "menu/mainmanu.h"
#include "menu/menu_fixture.h"
#include "menu/picklevellockimg.h"

namespace cb::test {
namespace {

// Walks the menu to the two level panels and checks what a level button, a lock and the unlock
// marker do. open_levels presses through main panel, showroom and mode panel, since a button can
// be pressed only while its panel is up. The store's "levels" and "levelss" hold the progress of
// pick-and-drop and parking: the locks read them when a panel is shown, and the marker raises them
// when a completion panel is shown. The chosen mode and level pass to the level scene in
// mainmanu's statics.
class LevelSelection : public MenuFixture {
  protected:
    // From the main panel through the showroom and mode panel to a level panel.
    void open_levels(const char* mode_handler) {
        enter_menu();
        press("maintocar");
        press("cartomode");
        run_for(7.6);
        press(mode_handler);
    }
    Animator& bar() { return *at("Canvas/loading/bar").get_component<Animator>(); }
};

TEST_F(LevelSelection, ALevelButtonSetsItsLevelAndLoadsTheLevelAfterTwelveAndAHalfSeconds) {
    open_levels("modetopick");
    // A baseline, so interstitials requested on the way to this panel do not count.
    const int interstitials = calls("showAdmobInterstitial");
    press("pk_level1");
    EXPECT_EQ(mainmanu::pk_levelno, 1);
    EXPECT_EQ(mainmanu::pr_levelno, 0);
    EXPECT_FALSE(shown("Canvas/pick_levels"));
    EXPECT_TRUE(shown("Canvas/loading"));
    EXPECT_EQ(calls("showAdMobRectangleBannerBottomLeft"), 1);

    run_for(2.9);
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    EXPECT_TRUE(bar().enabled());
    run_for(0.2);
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    EXPECT_FALSE(bar().enabled());
    // The bar is rewound as well as stopped when the notice appears, so it can start afresh
    // afterwards.
    EXPECT_EQ(bar().time(), 0);
    // Now at 5.4 s, just short of the interstitial.
    run_for(2.3);
    EXPECT_EQ(calls("showAdmobInterstitial"), interstitials);
    run_for(0.2);
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    EXPECT_EQ(calls("showAdmobInterstitial"), interstitials + 1);
    EXPECT_TRUE(bar().enabled());
    // Now at 10.4 s, just before the banners are hidden a second time.
    run_for(4.8);
    EXPECT_EQ(calls("hideAllAdmobBanners"), 1);  // the one of maintocar
    run_for(0.2);
    EXPECT_EQ(calls("hideAllAdmobBanners"), 2);
    // The bar started again at 5.5 s and the clock is at 10.6 s, so it has run for about 5.1 s.
    EXPECT_GT(bar().time(), 4.5) << "the bar runs from its start during the last 7 s";
    // Now at 12.4 s: the menu is still the active scene, and the next 0.2 s crosses the load.
    run_for(1.8);
    EXPECT_EQ(app.runtime->active_name(), "mainmanu");
    EXPECT_TRUE(shown("Canvas/loading"));
    run_for(0.2);
    EXPECT_EQ(app.runtime->active_name(), "gameplay");
    EXPECT_EQ(mainmanu::pk_levelno, 1);
}

// Unlike the showroom's wait, the level loading stands still while the game is paused.
TEST_F(LevelSelection, LevelLoadingWaitsInGameTime) {
    open_levels("modetoparking");
    const int interstitials = calls("showAdmobInterstitial");
    press("parking_level1");
    app.runtime->time().set_scale(0);
    // Thirty seconds would cover the whole sequence more than twice if it ran on real time.
    run_for(30);
    EXPECT_EQ(app.runtime->active_name(), "mainmanu");
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    EXPECT_EQ(calls("showAdmobInterstitial"), interstitials);
    app.runtime->time().set_scale(1);
    // No part of the wait was used up during the pause, so the full 12.5 s is still to run.
    run_for(12.6);
    EXPECT_EQ(app.runtime->active_name(), "gameplay");
    EXPECT_EQ(mainmanu::pr_levelno, 1);
    EXPECT_EQ(mainmanu::pk_levelno, 0);
}

TEST_F(LevelSelection, EveryLevelButtonSetsOnlyItsOwnModesNumber) {
    // Both counts at 10 leave no lock over any button, so each press reaches its level.
    app.store.set("levels", 10);
    app.store.set("levelss", 10);
    for (int mode = 1; mode <= 2; ++mode)
        for (int level = 1; level <= 10; ++level) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(level));
            // The previous pass ended on the loading panel with its wait running; a reload brings
            // the main panel back for the next one.
            app.runtime->load("mainmanu");
            frames(2);
            // Cleared on each pass, so a number left by the pass before cannot satisfy the checks.
            mainmanu::pk_levelno = mainmanu::pr_levelno = 0;
            press("maintocar");
            press("cartomode");
            run_for(7.6);
            press(mode == 1 ? "modetopick" : "modetoparking");
            press((mode == 1 ? "pk_level" : "parking_level") + std::to_string(level));
            EXPECT_EQ(mainmanu::pk_levelno, mode == 1 ? level : 0);
            EXPECT_EQ(mainmanu::pr_levelno, mode == 2 ? level : 0);
            EXPECT_TRUE(shown("Canvas/loading"));
        }
}

// The key holds the count that belongs to this panel's mode; other_key is the other mode's, set
// high as a decoy.
struct LockCase {
    const char* panel;
    const char* mode_handler;
    const char* key;
    const char* other_key;
    int count;
    int open;  // levels 1 to `open` have no lock shown
};
// Makes a failing case print as, for example, "levels = 4".
inline std::ostream& operator<<(std::ostream& os, const LockCase& k) {
    return os << k.key << " = " << k.count;
}

class LockDisplay : public LevelSelection, public ::testing::WithParamInterface<LockCase> {};

// Lock n must be hidden when n is at most the stored count. With 4 stored, locks 2 to 4 go and 5
// to 10 stay.
TEST_P(LockDisplay, HidesTheLocksOfOpenLevelsOnly) {
    const LockCase& k = GetParam();
    app.store.set(k.key, k.count);
    app.store.set(k.other_key, 10);  // the other mode's count must not matter
    enter_menu();
    const std::string panel = std::string("Canvas/") + k.panel;
    // Level 1 is open whatever the count; its lock is never touched, shown or not.
    at(panel + "/lock1").set_active(true);
    press("maintocar");
    press("cartomode");
    run_for(7.6);
    press(k.mode_handler);
    EXPECT_TRUE(shown(panel + "/lock1"));
    for (int level = 2; level <= 10; ++level)
        EXPECT_EQ(shown(panel + "/lock" + std::to_string(level)), level > k.open)
            << "level " << level;
}

// Counts 0 and 1 both leave just level 1 open. 11 is what finishing level 10 stores; it opens the
// ten levels there are and must not reach for an eleventh lock.
INSTANTIATE_TEST_SUITE_P(
    Menu, LockDisplay,
    ::testing::Values(LockCase{"pick_levels", "modetopick", "levels", "levelss", 0, 1},
                      LockCase{"pick_levels", "modetopick", "levels", "levelss", 1, 1},
                      LockCase{"pick_levels", "modetopick", "levels", "levelss", 4, 4},
                      LockCase{"pick_levels", "modetopick", "levels", "levelss", 10, 10},
                      LockCase{"pick_levels", "modetopick", "levels", "levelss", 11, 10},
                      LockCase{"parking_levels", "modetoparking", "levelss", "levels", 0, 1},
                      LockCase{"parking_levels", "modetoparking", "levelss", "levels", 1, 1},
                      LockCase{"parking_levels", "modetoparking", "levelss", "levels", 4, 4},
                      LockCase{"parking_levels", "modetoparking", "levelss", "levels", 10, 10},
                      LockCase{"parking_levels", "modetoparking", "levelss", "levels", 11, 10}));

// A shown lock lies over its level's button: a tap there reaches the lock, not the button.
TEST_F(LevelSelection, ALockedLevelCannotBePressedThroughItsLock) {
    app.store.set("levels", 4);
    open_levels("modetopick");
    // The click sound serves as evidence: if the count does not move, no button handler ran.
    unsigned clicks = at("menu/click").get_component<AudioSource>()->play_count();
    press("pk_level5");
    EXPECT_EQ(mainmanu::pk_levelno, 0);
    EXPECT_FALSE(shown("Canvas/loading"));
    EXPECT_TRUE(shown("Canvas/pick_levels"));
    EXPECT_EQ(at("menu/click").get_component<AudioSource>()->play_count(), clicks);
    press("pk_level10");
    EXPECT_EQ(mainmanu::pk_levelno, 0);
    // With 4 stored, this is the last open level, and it proves the panel still works after the
    // refused taps.
    press("pk_level4");
    EXPECT_EQ(mainmanu::pk_levelno, 4);
    EXPECT_TRUE(shown("Canvas/loading"));
}

// Nothing is stored here, so the counts read as 0 and level 1 must open without any saved
// progress.
TEST_F(LevelSelection, AFreshInstallOpensLevelOneOfEachMode) {
    open_levels("modetoparking");
    press("parking_level2");
    EXPECT_EQ(mainmanu::pr_levelno, 0);
    press("parking_level1");
    EXPECT_EQ(mainmanu::pr_levelno, 1);
}

// A panel that lists fewer locks than levels loses only the locks it does not list.
TEST(LockDisplayList, AShortListIsNotReadPastItsEnd) {
    std::vector<GameObject*> locks;
    GameObject* panel = nullptr;
    SceneFixture app({{"mainmanu", [&](Scene& s) {
                           panel = &s.create_object("pick_levels");
                           panel->set_active(false);
                           // Entry i of the list stands for level i + 1. The stored count of 10
                           // asks for more locks than these three, so the loop over them must stop
                           // at the list's end; entry 0 belongs to level 1 and is left as it is.
                           for (int i = 1; i <= 3; ++i)
                               locks.push_back(&s.create_object("lock" + std::to_string(i), panel));
                           bind_ref(s.add<picklevellockimg>(*panel), "levels", locks);
                       }}});
    app.store.set("levels", 10);
    app.start();
    // The locks are updated on showing, which is why the panel was built hidden and the count
    // stored beforehand.
    panel->set_active(true);
    app.frames(1);
    EXPECT_TRUE(locks[0]->active_self());
    EXPECT_FALSE(locks[1]->active_self());
    EXPECT_FALSE(locks[2]->active_self());
}

// ---- The unlock marker, as the level scene's completion panel carries it

struct MarkerCase {
    // The marker is given both modes' numbers and counts, so a case can show that the mode not
    // being played is ignored.
    int formode, pk_levelno, pr_levelno;
    int levels_before, levelss_before;
    int levels_after, levelss_after;
};
inline std::ostream& operator<<(std::ostream& os, const MarkerCase& k) {
    return os << "formode " << k.formode << ", levels " << k.pk_levelno << "/" << k.pr_levelno
              << ", counts " << k.levels_before << "/" << k.levelss_before;
}

class UnlockMarker : public ::testing::TestWithParam<MarkerCase> {
  protected:
    // The statics outlive the app, so they are reset before and after each case to keep one test's
    // mode and level out of the next.
    UnlockMarker()
        : app({{"gameplay", [this](Scene& s) {
                    panel = &s.create_object("pk_cmpltpanel");
                    panel->set_active(false);
                    s.add<levellock>(*panel);
                }}}) {
        reset_shared_state();
    }
    ~UnlockMarker() override { reset_shared_state(); }
    SceneFixture app;
    // Declared after app, so its null initializer runs once app is constructed. The builder that
    // fills it must therefore run later, at start().
    GameObject* panel = nullptr;
};

// The current mode's count becomes the larger of its old value and level + 1: finishing level 3
// turns 2 into 4 but leaves 7 alone. The other mode's count does not move.
TEST_P(UnlockMarker, RaisesTheCurrentModesCountAndNeverLowersIt) {
    const MarkerCase& k = GetParam();
    mainmanu::formode = k.formode;
    mainmanu::pk_levelno = k.pk_levelno;
    mainmanu::pr_levelno = k.pr_levelno;
    app.store.set("levels", k.levels_before);
    app.store.set("levelss", k.levelss_before);
    app.start();
    app.frames(1);
    EXPECT_EQ(app.store.get("levels"), k.levels_before) << "nothing before the panel is shown";
    panel->set_active(true);
    // No frame passes between showing the panel and this check, so the store must be written
    // during set_active itself.
    EXPECT_EQ(app.store.get("levels"), k.levels_after);
    EXPECT_EQ(app.store.get("levelss"), k.levelss_after);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, UnlockMarker,
    ::testing::Values(MarkerCase{1, 3, 0, 2, 5, 4, 5},     // opens the next level
                      MarkerCase{1, 3, 0, 7, 0, 7, 0},     // replay: no step back
                      MarkerCase{1, 3, 0, 4, 0, 4, 0},     // already open
                      MarkerCase{1, 10, 0, 10, 0, 11, 0},  // the last level stores 11
                      MarkerCase{1, 1, 0, 0, 0, 2, 0},
                      MarkerCase{2, 0, 7, 3, 2, 3, 8},  // parking leaves "levels" alone
                      MarkerCase{2, 0, 4, 0, 9, 0, 9},
                      MarkerCase{2, 5, 4, 1, 1, 1, 5},  // the mode picks the number
                      MarkerCase{1, 5, 4, 1, 1, 6, 1},
                      MarkerCase{0, 3, 7, 1, 1, 1, 1},  // no mode chosen: nothing
                      MarkerCase{3, 3, 7, 1, 1, 1, 1}));

// Shows one panel twice with a different level each time: 2 stores 3, then 3 stores 4. A marker
// that acted just once, or kept the first level number, would stay at 3.
TEST(UnlockMarkerShowings, ActsOnEveryShowing) {
    reset_shared_state();
    GameObject* panel = nullptr;
    SceneFixture app({{"gameplay", [&](Scene& s) {
                           panel = &s.create_object("pr_cmpltpanel");
                           panel->set_active(false);
                           s.add<levellock>(*panel);
                       }}});
    app.start();
    mainmanu::formode = 2;
    mainmanu::pr_levelno = 2;
    panel->set_active(true);
    EXPECT_EQ(app.store.get("levelss"), 3);
    panel->set_active(false);
    mainmanu::pr_levelno = 3;
    panel->set_active(true);
    EXPECT_EQ(app.store.get("levelss"), 4);
    EXPECT_EQ(app.store.get("levels"), 0);
    // There is no fixture here to clean up, so the statics are reset by hand for the tests that
    // follow.
    reset_shared_state();
}

}  // namespace
}  // namespace cb::test
