// The end of a level: completion and failure panels after their game-time waits, the panel
// buttons that reload or leave the level 7 s of real time later (also while paused), pause
// and resume, and the in-level coin offer.
#include <gtest/gtest.h>

#include "level/gameplay.h"
#include "level/level_fixture.h"
#include "platform/audio.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// These tests bring a level to its end, or pause it, and follow the timed steps up to the next
// scene. arrive_on and park_on enter a level with one finishing volume and put the bus in it,
// after which the tests advance the clock and tap the panels. Waits are tested from both sides,
// with one check just before the step is due and one just after. Completion and the coin offer
// wait in game time, which a pause stops, while leaving a level counts real time. The level
// numbers, sound setting and reward count are read from state shared between scenes.
class Outcome : public LevelFixture {
  protected:
    // Assigns `build` outright, so anything a test put there earlier is dropped. A failed ASSERT
    // inside returns from this helper alone and the calling test carries on.
    void arrive_on(int level) {
        // The level is captured by value because the function runs again on each load, long after
        // this call has returned.
        build = [level](Scene& s) {
            volume(s, s.find("levels/pk_level" + std::to_string(level)), "end", "arrive",
                   {0, 2, 300}, {10, 4, 10});
        };
        enter(1, level);
        place_bus({0, 0, 300});
        runtime->frame(0.02);
        runtime->frame(0.02);
        ASSERT_TRUE(bus().frozen());
    }
    void park_on(int level) {
        // Differs from arrive_on in the container and the tag: a parking level ends at a
        // "parkingpark" volume, and enter is given mode 2.
        build = [level](Scene& s) {
            volume(s, s.find("levels/pr_level" + std::to_string(level)), "bay", "parkingpark",
                   {0, 2, 300}, {10, 4, 10});
        };
        enter(2, level);
        place_bus({0, 0, 300});
        runtime->frame(0.02);
        runtime->frame(0.02);
        ASSERT_TRUE(bus().frozen());
    }
    // The scene now running is a new load of `name` since `before` scenes were built.
    bool reloaded_as(const char* name, int before) {
        // The name alone cannot show a reload, since "gameplay" is active both before and after
        // it. The count of built scenes tells the two apart.
        return runtime->active_name() == name && loads > before;
    }
};

TEST_F(Outcome, PickAndDropCompletionShowsThePanelSixSecondsLater) {
    arrive_on(1);
    run_for(5.9);
    EXPECT_FALSE(shown("Canvas/pk_cmpltpanel"));
    EXPECT_FALSE(shown("Canvas/canvs"));
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 1);
    // Takes the total to 6.1 s. The panel, the return of the interface hidden on arrival and the
    // muting all come together at the end of the wait.
    run_for(0.2);
    EXPECT_TRUE(shown("Canvas/pk_cmpltpanel"));
    EXPECT_TRUE(shown("Canvas/canvs"));
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 0);
    EXPECT_FALSE(shown("Canvas/pr_cmpltpanel"));
}

TEST_F(Outcome, ParkingCompletionShowsItsPanelAndSound) {
    park_on(3);
    EXPECT_TRUE(playing("sounds/parkingend_sound"));
    run_for(6.1);
    EXPECT_TRUE(shown("Canvas/pr_cmpltpanel"));
    EXPECT_TRUE(shown("Canvas/canvs"));
    EXPECT_FALSE(shown("Canvas/pk_cmpltpanel"));
}

// The game time adds up to 3 s before the pause and 2.8 s after it, 5.8 in all, so the panel is
// still absent. Another 0.4 s passes the 6 s mark. The 20 s spent paused add nothing.
TEST_F(Outcome, APauseDuringTheWaitDelaysThePanelByItsLength) {
    arrive_on(2);
    run_for(3);
    tap("Canvas/pause_button");
    EXPECT_TRUE(shown("Canvas/pausepanel"));
    EXPECT_DOUBLE_EQ(runtime->time().scale(), 0);
    run_for(20);
    EXPECT_FALSE(shown("Canvas/pk_cmpltpanel"));
    tap("Canvas/pausepanel/resume");
    run_for(2.8);
    EXPECT_FALSE(shown("Canvas/pk_cmpltpanel"));
    run_for(0.4);
    EXPECT_TRUE(shown("Canvas/pk_cmpltpanel"));
}

struct NextCase {
    int mode, level;
    // The scene expected after the wait. Level 10 is the last of its mode, so its button leads to
    // the menu and the number stays at 10 instead of moving on.
    const char* scene;
    // The number of the mode not being played stays at 0, as enter set it.
    int pk_after, pr_after;
};

class NextLevel : public Outcome, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevel, LoadsSevenSecondsOfRealTimeLater) {
    const NextCase& c = GetParam();
    if (c.mode == 1)
        arrive_on(c.level);
    else
        park_on(c.level);
    run_for(6.1);
    // Holds the number of scenes built before the tap, for reloaded_as to compare with.
    int old_bus = loads;
    tap(c.mode == 1 ? "Canvas/pk_cmpltpanel/next" : "Canvas/pr_cmpltpanel/next");
    EXPECT_TRUE(shown("Canvas/loading_pnl"));
    // Counted after the tap, so that just the hiding due about 6 s later is measured. The banners
    // go roughly a second before the scene changes.
    int hides = calls("AdsManager.hideAllAdmobBanners");
    run_for(5.9);
    EXPECT_EQ(calls("AdsManager.hideAllAdmobBanners"), hides);
    run_for(0.2);
    EXPECT_EQ(calls("AdsManager.hideAllAdmobBanners"), hides + 1);
    run_for(0.8);
    EXPECT_FALSE(reloaded_as(c.scene, old_bus));
    // Brings the waits to 7.0 s. The frame run by the tap itself comes on top and carries the
    // clock past the moment of loading.
    run_for(0.1);
    EXPECT_TRUE(reloaded_as(c.scene, old_bus));
    EXPECT_EQ(mainmanu_shared::pk_levelno, c.pk_after);
    EXPECT_EQ(mainmanu_shared::pr_levelno, c.pr_after);
}

INSTANTIATE_TEST_SUITE_P(Levels, NextLevel,
                         ::testing::Values(NextCase{1, 1, "gameplay", 2, 0},
                                           NextCase{1, 10, "mainmanu", 10, 0},
                                           NextCase{2, 3, "gameplay", 0, 4},
                                           NextCase{2, 10, "mainmanu", 0, 10}));

TEST_F(Outcome, TheNextLevelIsBuiltOnReload) {
    arrive_on(4);
    run_for(6.1);
    tap("Canvas/pk_cmpltpanel/next");
    run_for(7.1);
    run_for(0.1);
    EXPECT_TRUE(shown("levels/pk_level5"));
    EXPECT_FALSE(shown("levels/pk_level4"));
    // The completion panel had set the volume to 0, so without this step the next level would
    // start silent.
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 1) << "the new level's set-up restores it";
}

TEST_F(Outcome, FailureShowsThePanelFourSecondsLaterWithItsButtons) {
    build = [](Scene& s) {
        obstacle(s, s.find("levels/pk_level1"), "pole", "parkingfail", {0, 1.5f, 10}, {6, 3, 0.5f});
    };
    enter(1, 1);
    place_bus({0, 0, 20}, 180);
    runtime->frame(0.02);
    bus().set_speed_kmh(6);
    // Waits for the freeze itself, because the moment of contact depends on how the bus rolls. The
    // 4 s are measured from there.
    ASSERT_TRUE(run_until([&] { return bus().frozen(); }, 5));
    run_for(4.1);
    EXPECT_TRUE(shown("Canvas/pr_failpanel"));
    EXPECT_TRUE(shown("Canvas/canvs")) << "the failure leaves the interface alone";
    int old_bus = loads;
    tap("Canvas/pr_failpanel/again");
    run_for(7.1);
    EXPECT_TRUE(reloaded_as("gameplay", old_bus));
    // Trying again keeps the level number, whereas the next button raises it.
    EXPECT_EQ(mainmanu_shared::pk_levelno, 1);
    EXPECT_FALSE(shown("Canvas/pr_failpanel"));
}

TEST_F(Outcome, RestartAndMenuFromThePausePanelLeaveWhilePaused) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (Case c : {Case{"Canvas/pausepanel/again", "gameplay"},
                   Case{"Canvas/pausepanel/home", "mainmanu"}}) {
        enter(1, 3);
        tap("Canvas/pause_button");
        int old_bus = loads;
        tap(c.button);
        // The scale is still 0 after the tap, so a wait in game time would never end. The load
        // that follows shows that this one runs on real time.
        EXPECT_DOUBLE_EQ(runtime->time().scale(), 0);
        run_for(6.9);
        EXPECT_FALSE(reloaded_as(c.scene, old_bus)) << c.button;
        run_for(0.2);
        EXPECT_EQ(runtime->active_name(), c.scene) << c.button;
        EXPECT_EQ(mainmanu_shared::pk_levelno, 3);
    }
}

TEST_F(Outcome, ResumeFollowsTheSoundSettingAndRenewsTheBanner) {
    for (bool muted : {false, true}) {
        // Set before enter so that the level starts with the setting in force. True means silence:
        // resume then leaves the volume at 0.
        mainmanu_shared::forsound = muted;
        enter(1, 1);
        // Both counts are taken after enter, so the banner calls made while the level starts are
        // not included. Resuming must add one hide and one show.
        int tops = calls("AdsManager.showAdmobAdpativeBannerTop");
        int hides = calls("AdsManager.hideAllAdmobBanners");
        level().pause();
        EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 0);
        level().resume();
        EXPECT_FLOAT_EQ(runtime->audio().master_volume(), muted ? 0 : 1);
        EXPECT_DOUBLE_EQ(runtime->time().scale(), 1);
        EXPECT_FALSE(shown("Canvas/pausepanel"));
        EXPECT_EQ(calls("AdsManager.hideAllAdmobBanners"), hides + 1);
        EXPECT_EQ(calls("AdsManager.showAdmobAdpativeBannerTop"), tops + 1);
    }
}

// The volume is already 0 when the pause begins, yet resuming gives 1. It follows the sound
// setting and does not restore what it was before the pause.
TEST_F(Outcome, ResumeAfterACompletionPanelTurnsTheSoundBackOn) {
    arrive_on(1);
    run_for(6.1);
    ASSERT_FLOAT_EQ(runtime->audio().master_volume(), 0);
    level().pause();
    level().resume();
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 1);
}

TEST_F(Outcome, TheCoinOfferRequestsAVideoTwoSecondsLater) {
    enter(1, 1);
    tap("Canvas/canvs/coins_button");
    EXPECT_TRUE(shown("Canvas/reward_panel"));
    tap("Canvas/reward_panel/watch");
    // The count changes at the tap, not when the video is requested. Closing the offer leaves it
    // at 1.
    EXPECT_EQ(mainmanu_shared::reward_coins_count, 2);
    EXPECT_TRUE(shown("Canvas/ad_loading_panel"));
    run_for(1.9);
    EXPECT_EQ(calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
    run_for(0.2);
    EXPECT_EQ(calls("AdsManager.ShowAdmobRewardedVideoAd"), 1);
    EXPECT_FALSE(shown("Canvas/reward_panel"));
    EXPECT_FALSE(shown("Canvas/ad_loading_panel"));
}

// The offer is accepted while game time stands still, so 10 s pass with no request. After the
// resume the 2 s wait runs and exactly one request follows.
TEST_F(Outcome, TheCoinOfferWaitsForTheEndOfAPause) {
    enter(1, 1);
    level().reward_panel_on();
    level().pause();
    level().reward_coins();
    run_for(10);
    EXPECT_EQ(calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
    level().resume();
    run_for(2.1);
    EXPECT_EQ(calls("AdsManager.ShowAdmobRewardedVideoAd"), 1);
}

TEST_F(Outcome, ClosingTheOfferChangesNothing) {
    enter(1, 1);
    tap("Canvas/canvs/coins_button");
    tap("Canvas/reward_panel/close");
    EXPECT_FALSE(shown("Canvas/reward_panel"));
    EXPECT_EQ(mainmanu_shared::reward_coins_count, 1);
    // Longer than the 2 s wait of an accepted offer, so a request started by mistake would show up
    // here.
    run_for(3);
    EXPECT_EQ(calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
}

}  // namespace
}  // namespace cb::test
