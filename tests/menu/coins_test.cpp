// The menu's balance labels, the rewarded-coins offer, and the coin-award label.
#include <gtest/gtest.h>

#include <string>

#include "engine/fixture.h"
#include "menu/field_binding.h"
#include "menu/mainmanu.h"
#include "menu/menu_fixture.h"
#include "menu/reward.h"

namespace cb::test {
namespace {

using Coins = MenuFixture;

// Each balance is written straight to the store, with no menu action in between, and one frame is
// enough for both labels to follow. The range includes 0, which must read "0" rather than blank,
// and 1000000, which must come out as plain digits with no separators.
TEST_F(Coins, BothLabelsShowTheStoredBalanceEveryFrame) {
    app.store.set("c", 1);
    enter_menu();
    Label& main_label = *at("Canvas/main/coins/value").get_component<Label>();
    Label& room_label = *at("Canvas/showroom/coins/value").get_component<Label>();
    for (int balance : {0, 7, 12345, 1000000}) {
        app.store.set("coins", balance);
        frames(1);
        EXPECT_EQ(main_label.text, std::to_string(balance));
        EXPECT_EQ(room_label.text, std::to_string(balance));
    }
}

// Only the label component is switched off, not its object, so the one frame that follows has to
// turn the component itself back on.
TEST_F(Coins, TheShowroomLabelIsSwitchedOnEveryFrame) {
    enter_menu();
    Label& room_label = *at("Canvas/showroom/coins/value").get_component<Label>();
    room_label.set_enabled(false);
    frames(1);
    EXPECT_TRUE(room_label.enabled());
}

TEST_F(Coins, OpeningAndClosingTheOfferChangesNothing) {
    enter_menu();
    press("reward_panel_on");
    EXPECT_TRUE(shown("Canvas/offer"));
    press("reward_panel_off");
    EXPECT_FALSE(shown("Canvas/offer"));
    EXPECT_EQ(mainmanu::reward_coins_count, 1);
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 0);
    EXPECT_EQ(coins(), 300);
}

// The two runs stop on either side of the two-second wait: 1.9 s leaves both panels up and nothing
// asked, and 0.2 s more, 2.1 s in all, closes both and makes the one request.
TEST_F(Coins, WatchSetsThePurposeAndAsksForTheVideoTwoSecondsLater) {
    enter_menu();
    press("reward_panel_on");
    press("reward_coins");
    EXPECT_EQ(mainmanu::reward_coins_count, 2);
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    run_for(1.9);
    EXPECT_TRUE(shown("Canvas/offer"));
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 0);
    run_for(0.2);
    EXPECT_FALSE(shown("Canvas/offer"));
    EXPECT_FALSE(shown("Canvas/ad_loading"));
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 1);
    EXPECT_EQ(mainmanu::reward_coins_count, 2) << "a late grant still pays coins";
}

// At scale 0 the wait does not advance, however long the run. Once the scale is back at 1 the wait
// still needs its two seconds, hence 2.1.
TEST_F(Coins, TheOffersWaitIsGameTime) {
    enter_menu();
    press("reward_panel_on");
    press("reward_coins");
    app.runtime->time().set_scale(0);
    run_for(5);
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 0);
    EXPECT_TRUE(shown("Canvas/ad_loading"));
    app.runtime->time().set_scale(1);
    run_for(2.1);
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 1);
}

// Each call of the handler starts its own wait, and a second one neither cancels nor restarts the
// first.
TEST_F(Coins, WatchingTwiceWithinTheWaitAsksTwice) {
    enter_menu();
    press("reward_panel_on");
    press("reward_coins");
    run_for(1);
    // The notice covers the offer, so only a second call of the handler gets here.
    find_handler(menu(), "reward_coins")();
    // 2.1 s after the first call but only 1.1 s after the second, so one request is due; the next
    // second brings the other.
    run_for(1.1);
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 1);
    run_for(1);
    EXPECT_EQ(calls("ShowAdmobRewardedVideoAd"), 2);
}

// With the service initialized and a video in stock, a video watched from the offer pays 200
// coins, and the labels show them on the next frame.
TEST_F(Coins, AWatchedVideoPaysTwoHundredCoinsIntoTheLabels) {
    enter_menu();
    // A failed ASSERT inside the helper only returns from the helper, so the wrapper is what stops
    // this test before it checks a balance that was never paid.
    ASSERT_NO_FATAL_FAILURE(watch_first_coin_video());
    EXPECT_EQ(coins(), 500);
    frames(1);
    EXPECT_EQ(at("Canvas/main/coins/value").get_component<Label>()->text, "500");
}

// ---- The coin-award label

class CoinAward : public ::testing::Test {
  protected:
    // The builder runs at every load of "level" and points award at the new object each time. The
    // active flag is set before the components are added, so a hidden start never shows them, and
    // the Label goes on before bind_ref looks for its target on the same object.
    CoinAward()
        : app({{"level", [this](Scene& s) {
                    award = &s.create_object("award");
                    award->set_active(start_shown);
                    s.add<Label>(*award);
                    bind_ref(s.add<reward>(*award), "txt", *award);
                }}}) {}
    // Read when the scene is built, so a test must change it before app.start().
    bool start_shown = true;
    GameObject* award = nullptr;
    SceneFixture app;
    Label& label() { return *award->get_component<Label>(); }
};

// Each showing adds 500: 40 becomes 540, hiding leaves it there, and showing again gives 1040.
TEST_F(CoinAward, PaysOnEveryShowingAndShowsTheBalance) {
    app.store.set("coins", 40);
    app.start();
    app.frames(1);
    EXPECT_EQ(app.store.get("coins"), 540);
    EXPECT_EQ(label().text, "540");
    award->set_active(false);
    EXPECT_EQ(app.store.get("coins"), 540) << "hiding takes nothing back";
    award->set_active(true);
    app.frames(1);
    EXPECT_EQ(app.store.get("coins"), 1040);
    EXPECT_EQ(label().text, "1040");
}

// Starting from an empty store, the first load pays 500 and the reload another 500, because the
// rebuilt scene holds a new award that is shown afresh.
TEST_F(CoinAward, PaysAgainAtEveryLoadOfItsScene) {
    app.start();
    app.frames(1);
    app.runtime->load("level");
    app.frames(2);
    EXPECT_EQ(app.store.get("coins"), 1000);
}

TEST_F(CoinAward, AHiddenLabelPaysNothingUntilShown) {
    start_shown = false;
    app.start();
    app.frames(3);
    EXPECT_EQ(app.store.get("coins"), 0);
    // With the label component off as well, showing the object must both pay and switch the label
    // on.
    label().set_enabled(false);
    award->set_active(true);
    app.frames(1);
    EXPECT_EQ(app.store.get("coins"), 500);
    EXPECT_TRUE(label().enabled());
    EXPECT_EQ(label().text, "500");
}

}  // namespace
}  // namespace cb::test
