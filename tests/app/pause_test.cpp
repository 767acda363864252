// The pause's reasons held apart: a full-screen ad and the background each hold the app
// paused until their own source clears them, and no ad on screen is destroyed behind it.
#include "engine/pause.h"

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "script_harness.h"

namespace cb::test {
namespace {

TEST(Pause, ResumesOnlyWhenNoReasonHolds) {
    Pause p;
    EXPECT_TRUE(p.set(PauseReason::full_screen_ad, true));
    EXPECT_FALSE(p.set(PauseReason::background, true));
    EXPECT_FALSE(p.set(PauseReason::full_screen_ad, false));
    EXPECT_TRUE(p.paused());
    EXPECT_FALSE(p.set(PauseReason::focus_lost, false));  // never set: nothing changes
    EXPECT_TRUE(p.set(PauseReason::background, false));
    EXPECT_FALSE(p.paused());
    for (auto r : {PauseReason::focus_lost, PauseReason::minimised, PauseReason::background,
                   PauseReason::full_screen_ad})
        EXPECT_FALSE(p.holds(r));
}

// The menu with the interstitial of the way to the mode panel on screen.
class PauseWithAnAd : public ::testing::Test {
  protected:
    void SetUp() override {
        Options o;
        o.headless = true;
        o.data_dir = h_.data_dir();
        game_ = std::make_unique<Headless>(o, out_, err_);
        for (const char* l : {"consent accept", "wait 7.1", "press startgamee.play", "wait 7.2",
                              "press mainmanu.maintocar", "press mainmanu.cartomode", "wait 7.7",
                              "expect calls AdsManager.showAdmobInterstitial == 1"})
            line(l);
        ASSERT_TRUE(ad_on_screen());
        ASSERT_TRUE(rt().paused());
    }
    void line(const std::string& l) { ASSERT_EQ(game_->run_line(l), 0) << l << "\n" << err_.str(); }
    Runtime& rt() { return game_->app()->runtime(); }
    bool ad_on_screen() { return game_->app()->ad_sdk().current_full_screen().has_value(); }

    ScriptHarness h_;
    std::ostringstream out_, err_;
    std::unique_ptr<Headless> game_;
};

TEST_F(PauseWithAnAd, AReturnFromTheBackgroundStaysOnTheAd) {
    const double game_time = rt().time().time();
    line("app pause");
    line("app resume");
    // Long past the stock refill that would replace an ad the game thinks is closed.
    line("wait 3");
    EXPECT_TRUE(ad_on_screen());
    EXPECT_TRUE(rt().paused());
    EXPECT_EQ(rt().time().time(), game_time) << "game time ran behind the ad";
    EXPECT_EQ(game_->app()->ad_sdk().destroyed_on_screen(), 0);
    line("ads close");
    line("frames 2");
    EXPECT_FALSE(rt().paused());
    EXPECT_GT(rt().time().time(), game_time);
}

TEST_F(PauseWithAnAd, AnAdThatClosesInTheBackgroundLeavesTheAppThere) {
    line("app pause");
    line("ads close");
    line("wait 1");
    EXPECT_FALSE(ad_on_screen());
    EXPECT_TRUE(rt().paused());
    EXPECT_TRUE(rt().pause().holds(PauseReason::background));
    EXPECT_FALSE(rt().pause().holds(PauseReason::full_screen_ad));
    line("app resume");
    line("frames 1");
    EXPECT_FALSE(rt().paused());
}

}  // namespace
}  // namespace cb::test
