// The ad and consent overlay as the player uses it: where banners go, closing full-screen ads
// before and after their countdown, answering the consent dialog. Layout only, no drawing.
#ifdef CITYBUS_HAVE_DESKTOP

#include "app/hosts/desktop/desktop_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/temp_dir.h"
#include "sdk/fake_time.h"
#include "sdk/sim_ad_sdk.h"
#include "sdk/sim_consent.h"

namespace cb {
namespace {

// Runs the overlay against simulated ads and consent on a clock that the tests move by hand. Taps
// enter through pointer_down and pointer_up, the overlay passes the player's choice to the ad SDK
// or the consent object, and a following frame() moves those on before the outcome is checked.
// Positions come from the overlay's own layout, so the tests press where the buttons really are.
// Origin is the bottom left, with y running up.
constexpr Vec2 kScreen{1280, 720};

// Nothing here moves in real time: loads, countdowns and dialogs progress only as a test calls
// frame().
class Overlay : public ::testing::Test {
  protected:
    void frame(double seconds) {
        // The clock goes first, so that both updates below already see the new time.
        time.advance(seconds);
        consent.update();
        ads.update();
    }
    void tap(Vec2 at) {
        overlay.pointer_down(at, kScreen);
        overlay.pointer_up(at, kScreen);
    }

    // The order of these members matters: the ads and the consent are built on the clock, and the
    // overlay on both of them, so each must exist before its user and be destroyed after it.
    test::FakeTime time;
    SimAdSettings settings;
    SimAdSdk ads{time, settings};
    test::TempDir dir;
    // The consent file lies in the test's own temporary directory, so an answer saved by one test
    // cannot reach another.
    SimConsent consent{time, dir / "consent.json", SimConsentMode::pending};
    DesktopOverlay overlay{ads, consent};
};

TEST_F(Overlay, BannersSitAtTheirAnchorsOnceLoaded) {
    struct Case {
        // The top banner, for example, starts at x = (1280 - 320) / 2 = 480 and y = 720 - 50 =
        // 670; the centred one has y = (720 - 50) / 2 = 335.
        AdPosition position;
        Vec2 min;  // of a 320x50 banner at 1280x720 (one pixel a dp)
    } cases[] = {
        {AdPosition::top, {480, 670}},     {AdPosition::bottom, {480, 0}},
        {AdPosition::top_left, {0, 670}},  {AdPosition::top_right, {960, 670}},
        {AdPosition::bottom_left, {0, 0}}, {AdPosition::bottom_right, {960, 0}},
        {AdPosition::center, {480, 335}},
    };
    // Keeps the banners alive together, since the rectangles are checked for the whole set.
    std::vector<std::unique_ptr<BannerView>> views;
    for (const auto& c : cases) {
        views.push_back(ads.create_banner("sim-test/banner", AdSize::banner(), c.position));
        views.back()->load({});
    }
    EXPECT_TRUE(overlay.banner_rects(kScreen).empty()) << "nothing shows before the banners load";
    // A little more than the simulated load time, so the loads are due when the SDK updates.
    frame(settings.latency + 0.1);
    auto rects = overlay.banner_rects(kScreen);
    ASSERT_EQ(rects.size(), std::size(cases));
    // Pairs by index: the rectangles are expected in the order the banners were created.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].min, cases[i].min) << to_string(cases[i].position);
        EXPECT_EQ(rects[i].size(), (Vec2{320, 50})) << to_string(cases[i].position);
    }
    // A press on a banner is the banner's, not the game's; beside it the game gets it.
    EXPECT_TRUE(overlay.pointer_down({500, 680}, kScreen));
    overlay.pointer_up({500, 680}, kScreen);
    // The press before was inside the top banner, which spans x 480 to 800 and y 670 to 720. This
    // one lies left of the centre banner and between the top and bottom rows.
    EXPECT_FALSE(overlay.pointer_down({300, 400}, kScreen));
    views.front()->hide();
    EXPECT_EQ(overlay.banner_rects(kScreen).size(), std::size(cases) - 1);
}

TEST_F(Overlay, ARewardedVideoClosedBeforeItsCountdownPaysNothingAndAfterItPays) {
    // Both rounds use the same SDK and overlay, so the second also shows that an early close
    // leaves nothing behind.
    for (bool wait_it_out : {false, true}) {
        SCOPED_TRACE(wait_it_out ? "watched" : "closed early");
        std::shared_ptr<RewardedAd> ad;
        ads.load_rewarded(
            "sim-test/rewarded", {},
            [&](const std::shared_ptr<RewardedAd>& a, const std::optional<AdError>&) { ad = a; });
        frame(settings.latency + 0.1);
        ASSERT_TRUE(ad);
        int rewards = 0;
        ad->show([&](const Reward&) { ++rewards; });
        frame(0.1);
        ASSERT_TRUE(overlay.blocking());
        auto l = overlay.layout(kScreen);
        ASSERT_TRUE(l.ad_close);
        EXPECT_TRUE(l.ad_closable) << "a rewarded video may always be closed";
        EXPECT_TRUE(overlay.pointer_down({100, 100}, kScreen)) << "the ad takes every press";
        overlay.pointer_up({100, 100}, kScreen);
        EXPECT_TRUE(overlay.blocking());
        // Comes on top of the 0.1 seconds already shown, so the countdown is over for certain.
        if (wait_it_out) frame(DesktopOverlay::kAdSeconds);
        // The layout taken before the wait still serves, as the screen size has not changed.
        tap(l.ad_close->center());
        frame(0.1);
        EXPECT_FALSE(overlay.blocking());
        EXPECT_EQ(rewards, wait_it_out ? 1 : 0);
    }
}

TEST_F(Overlay, AnInterstitialClosesOnlyOnceCountedDown) {
    std::shared_ptr<InterstitialAd> ad;
    ads.load_interstitial("sim-test/interstitial", {},
                          [&](std::shared_ptr<InterstitialAd> a, const std::optional<AdError>&) {
                              ad = std::move(a);
                          });
    frame(settings.latency + 0.1);
    ASSERT_TRUE(ad);
    bool closed = false;
    // Set before show(), so the close cannot come before there is anyone to hear it.
    ad->on_closed = [&] { closed = true; };
    ad->show();
    frame(1);
    auto l = overlay.layout(kScreen);
    EXPECT_FALSE(l.ad_closable);
    // One second has been shown, so the countdown has to stand one second below its full length.
    EXPECT_NEAR(l.ad_seconds_left, DesktopOverlay::kAdSeconds - 1, 0.01);
    // Tries both ways out while time remains, the close button and then Esc. The frame after them
    // gives a wrongly accepted close the chance to show.
    tap(l.ad_close->center());
    EXPECT_FALSE(overlay.escape());
    frame(0.1);
    EXPECT_TRUE(overlay.blocking());
    frame(DesktopOverlay::kAdSeconds);
    EXPECT_TRUE(overlay.layout(kScreen).ad_closable);
    EXPECT_TRUE(overlay.escape()) << "Esc closes it as the close button does";
    frame(0.1);
    EXPECT_FALSE(overlay.blocking());
    EXPECT_TRUE(closed);
}

TEST_F(Overlay, TheConsentDialogTakesThePlayersAnswer) {
    struct Case {
        bool accept;
        ConsentChoice expected;
    } cases[] = {{true, ConsentChoice::accepted}, {false, ConsentChoice::declined}};
    for (const auto& c : cases) {
        // The same consent object serves both cases. Without the reset the first answer would
        // still stand and the form would not be required again.
        consent.reset();
        // The form request depends on this update, so a frame must pass between the two for it to
        // finish.
        consent.request_consent_info_update({}, [](const std::optional<ConsentError>&) {});
        frame(0.5);
        // The callback holds this by reference, so the form has to be dismissed before the round
        // ends.
        bool dismissed = false;
        consent.load_and_show_consent_form_if_required(
            [&](const std::optional<ConsentError>&) { dismissed = true; });
        frame(0.5);
        ASSERT_TRUE(consent.form_showing());
        auto l = overlay.layout(kScreen);
        ASSERT_TRUE(l.dialog && l.accept && l.decline);
        // A press beside the buttons does nothing but is not the game's either.
        EXPECT_TRUE(overlay.pointer_down({5, 5}, kScreen));
        overlay.pointer_up({5, 5}, kScreen);
        EXPECT_TRUE(consent.form_showing());
        // Pressed on one button and released on the other: neither answers.
        overlay.pointer_down(l.accept->center(), kScreen);
        overlay.pointer_up(l.decline->center(), kScreen);
        EXPECT_TRUE(consent.form_showing());
        // Press and release now fall on the same button, which is what makes it an answer.
        tap((c.accept ? *l.accept : *l.decline).center());
        frame(0.1);
        EXPECT_FALSE(consent.form_showing());
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(consent.choice(), c.expected);
    }
}

}  // namespace
}  // namespace cb

#endif
