// The full-screen stock: five interstitial slots refilled after every show, the rewarded
// video with the reward rule, the rewarded interstitial and the combined rewarded operations.
#include <gtest/gtest.h>

#include "ads/ads_fixture.h"
#include "ads/ads_manager.h"
#include "ads/field_reader.h"

namespace cb::test {
namespace {

// Drives the ads service against a fake SDK that keeps load requests until a test fills or fails
// one by index. Started takes the service past initialization and WithVideo also lands a rewarded
// video; the tests then show ads, raise impression, earn and close on the fake ad, and run a frame
// before checking what those events changed. Coins go to the fixture's store, while the purpose of
// a reward and the toll pass travel in shared statics. Refills are checked by counting requests
// over game time, so the waits must fit their half-second steps.
const std::vector<std::string> kFiveIds = {"i0", "i1", "i2", "i3", "i4"};

// A service past initialization, its first loads requested and unanswered.
struct Started {
    explicit Started(std::function<void(AdsManager&)> settings) : f(std::move(settings)) {
        f.create_service();
        f.finish_init();
        // Long enough for the rewarded load scheduled at 5 s, so every test can take the first
        // request of a format at index 0. A shorter wait would leave that list empty.
        f.run_for(6.1);
    }
    AdsManager& ads() { return f.ads(); }
    AdsFixture f;
};

// ---- Interstitials --------------------------------------------------------------------

TEST(AdsInterstitials, TwoIdentifiersAndTestModeOffFillOnlyTheFirstTwoSlots) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = {"i0", "i1"}; });
    auto& loads = s.f.sdk.interstitial_loads;
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].unit, "i0");
    EXPECT_EQ(loads[1].unit, "i1");
    s.f.sdk.fill(loads, 0);
    s.f.sdk.fill(loads, 1);
    s.f.frames(1);

    // A show and its refill: still only two slots ever asked for.
    s.ads().showAdmobInterstitial();
    // Three seconds cover all five refill steps, the last at 2.5 s. Slots 2 to 4 have no
    // identifier and add nothing, so the total is 2 first loads + 2 refills = 4.
    s.f.run_for(3);
    EXPECT_EQ(loads.size(), 4u);
    for (int k = 2; k < 5; ++k) EXPECT_FALSE(s.ads().interstitial(k).Loaded) << k;
}

TEST(AdsInterstitials, TestModeUsesTheTestUnitInEverySlot) {
    Started s([](AdsManager& m) {
        m.admobInterstitialIds = {"i0"};
        m.ShowTestAds = true;
    });
    // One identifier alone would fill one slot; test mode ignores the list's length, so all five
    // slots ask.
    ASSERT_EQ(s.f.sdk.interstitial_loads.size(), 5u);
    for (auto& l : s.f.sdk.interstitial_loads) EXPECT_EQ(l.unit, "test/interstitial");
}

TEST(AdsInterstitials, WithOnlySlotTwoReadySlotTwoShowsAndEverySlotIsRefilledInTurn) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = kFiveIds; });
    AdsFixture& f = s.f;
    auto& loads = f.sdk.interstitial_loads;
    ASSERT_EQ(loads.size(), 5u);
    auto ad2 = f.sdk.fill(loads, 2);
    f.frames(1);
    EXPECT_EQ(read_field(s.ads(), "interstitialAd2Loaded"), 1);
    EXPECT_EQ(read_field(s.ads(), "interstitialAd0Loaded"), 0);

    // The ad is never closed in this test. A close reloads its slot at once, which would disturb
    // the request counts below.
    s.ads().showAdmobInterstitial();
    EXPECT_EQ(ad2->shows, 1);
    EXPECT_EQ(f.calls("AdsManager.showAdmobInterstitial"), 1);

    // From 0.5 s to 2.5 s of game time, slot k is emptied and requested again at 0.5 (k+1).
    for (int k = 0; k < 5; ++k) {
        f.run_for(0.5);
        SCOPED_TRACE(testing::Message() << "after " << 0.5 * (k + 1) << " s");
        EXPECT_EQ(loads.size(), 5u + static_cast<std::size_t>(k) + 1);
        EXPECT_EQ(loads.back().unit, kFiveIds[static_cast<std::size_t>(k)]);
        // The shown ad outlives the show and is destroyed when its own slot's turn comes: still
        // alive at 1.0 s (k = 1), gone at 1.5 s (k = 2).
        EXPECT_EQ(ad2->destroyed, k >= 2);
        // Checked only from k = 2 on. The new request for slot 2 is never answered, so its loaded
        // flag has to stay down.
        EXPECT_FALSE(s.ads().interstitial(2).Loaded && k >= 2);
    }
}

TEST(AdsInterstitials, TheFirstReadySlotInOrderIsShown) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = kFiveIds; });
    auto& loads = s.f.sdk.interstitial_loads;
    // Filled in the order 1, 3, 0, so that choosing by arrival would give another result than
    // choosing by slot number.
    auto ad1 = s.f.sdk.fill(loads, 1);
    auto ad3 = s.f.sdk.fill(loads, 3);
    auto ad0 = s.f.sdk.fill(loads, 0);
    s.f.frames(1);
    // Slot 0 still counts as loaded but its ad can no longer be shown. The search must pass over
    // it to slot 1 and stop there, leaving slot 3 in stock.
    ad0->showable = false;  // expired
    s.ads().showAdmobInterstitial();
    EXPECT_EQ(ad0->shows, 0);
    EXPECT_EQ(ad1->shows, 1);
    EXPECT_EQ(ad3->shows, 0);
}

TEST(AdsInterstitials, NothingReadyShowsNothingAndRefillsTheStock) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = kFiveIds; });
    auto& loads = s.f.sdk.interstitial_loads;
    s.f.sdk.fail(loads, 0);
    s.f.frames(1);
    s.ads().showAdmobInterstitial();
    // Just past the fifth refill step at 2.5 s: 5 first requests + 5 refills = 10. The four
    // requests still unanswered do not keep their slots from being asked for again.
    s.f.run_for(2.6);
    EXPECT_EQ(loads.size(), 10u);
}

TEST(AdsInterstitials, ClosingReloadsItsSlotAtOnceAndClearsTheFlags) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = kFiveIds; });
    AdsFixture& f = s.f;
    auto& loads = f.sdk.interstitial_loads;
    auto ad0 = f.sdk.fill(loads, 0);
    f.frames(1);
    s.ads().showAdmobInterstitial();
    ad0->impression();
    f.frames(1);
    EXPECT_TRUE(s.ads().isAdAlreadyShowing);

    s.ads().wentToBackground = true;  // the ad sent the app away
    // Counted after the show, so that the one extra request can be put down to the close and not
    // to the show.
    const std::size_t before = loads.size();
    ad0->close();
    f.frames(1);
    EXPECT_FALSE(s.ads().isAdAlreadyShowing);
    EXPECT_FALSE(s.ads().wentToBackground);
    ASSERT_EQ(loads.size(), before + 1);
    EXPECT_EQ(loads.back().unit, "i0");
    EXPECT_TRUE(ad0->destroyed);

    // The fresh one can be shown next time.
    auto again = f.sdk.fill(loads, loads.size() - 1);
    f.frames(1);
    s.ads().showAdmobInterstitial();
    EXPECT_EQ(again->shows, 1);
}

TEST(AdsInterstitials, RefillTimersStandStillWhileTheGameIsPaused) {
    Started s([](AdsManager& m) { m.admobInterstitialIds = kFiveIds; });
    AdsFixture& f = s.f;
    f.sdk.fill(f.sdk.interstitial_loads, 0);
    f.frames(1);
    s.ads().showAdmobInterstitial();
    f.runtime->time().set_scale(0);
    // Five seconds is twice what the whole refill needs, yet no request may go out while game time
    // stands still.
    f.run_for(5);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 5u);
    f.runtime->time().set_scale(1);
    // With the clock running again the refill needs its full 2.5 s and loses no step to the pause:
    // 5 + 5 = 10.
    f.run_for(2.6);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 10u);
}

TEST(AdsInterstitials, BeforeInitializationAShowOnlyStartsLoads) {
    AdsFixture f([](AdsManager& m) { m.admobInterstitialIds = {"i0"}; });
    AdsManager& ads = f.create_service();
    ads.showAdmobInterstitial();
    // Initialization is never finished here. The wait covers just the first refill step at 0.5 s,
    // which requests slot 0, the only one with an identifier.
    f.run_for(0.6);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 1u);
}

// ---- Rewarded video and the reward rule -----------------------------------------------

struct WithVideo : Started {
    WithVideo() : Started([](AdsManager& m) { m.admobRewardedVideoID = "video"; }) {
        // The base constructor has already run the scheduled loads, so request 0 exists. The test
        // shares ownership of the fake and can still inspect it after the service has let go of
        // it.
        video = f.sdk.fill(f.sdk.rewarded_loads, 0);
        f.frames(1);
    }
    std::shared_ptr<FakeRewarded> video;
};

TEST(AdsRewarded, TheRewardRulePaysByPurpose) {
    struct Case {
        int purpose;
        int coins_after;
        int r_count_after;
    };
    // Starting from 50 coins and no pass pending.
    const Case cases[] = {{2, 250, 1}, {1, 50, 2}, {0, 50, 1}, {3, 50, 1}, {-1, 50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "purpose " << c.purpose);
        // A new service for each case. The case after purpose 1 expects r_count to be 1 again, so
        // nothing may carry over from the pass just granted.
        WithVideo w;
        w.f.store.set("coins", 50);
        mainmanu_shared::reward_coins_count = c.purpose;
        w.ads().ShowAdmobRewardedVideoAd();
        ASSERT_EQ(w.video->shows, 1);
        w.video->impression();
        // The reward and the close arrive before the next frame. The close must not discard a
        // reward that has been earned but not yet handled.
        w.video->earn();
        w.video->close();
        w.f.frames(1);
        EXPECT_EQ(w.f.store.get("coins"), c.coins_after);
        EXPECT_EQ(AdsManager_shared::r_count, c.r_count_after);
        EXPECT_EQ(mainmanu_shared::reward_coins_count, c.purpose);  // never reset by the grant
    }
}

TEST(AdsRewarded, AWatchedVideoPaysOnceEvenIfTheRewardIsReportedTwice) {
    WithVideo w;
    mainmanu_shared::reward_coins_count = 2;
    w.ads().ShowAdmobRewardedVideoAd();
    w.video->earn();
    // Both reports come before a single frame, so the guard has to hold within one batch of
    // events: 200 coins, not 400.
    w.video->earn();
    w.f.frames(1);
    EXPECT_EQ(w.f.store.get("coins"), 200);
}

TEST(AdsRewarded, ClosedBeforeTheRewardPaysNothingAndReloads) {
    WithVideo w;
    mainmanu_shared::reward_coins_count = 2;
    w.ads().ShowAdmobRewardedVideoAd();
    w.video->impression();
    w.f.frames(1);
    EXPECT_TRUE(w.ads().isAdAlreadyShowing);
    w.video->close();
    w.f.frames(1);
    EXPECT_EQ(w.f.store.get("coins"), 0);
    EXPECT_FALSE(w.ads().isAdAlreadyShowing);
    // One request from the start and one from the close; a video left early is replaced just like
    // a watched one.
    EXPECT_EQ(w.f.sdk.rewarded_loads.size(), 2u);
    EXPECT_EQ(w.f.sdk.rewarded_loads.back().unit, "video");
}

TEST(AdsRewarded, TwoCoinVideosInARowPayTwice) {
    WithVideo w;
    mainmanu_shared::reward_coins_count = 2;
    for (int round = 0; round < 2; ++round) {
        // Round 1 plays the video that round 0's close requested. The guard against double payment
        // must be armed again for each show, or the second 200 coins would be lost.
        auto video = round == 0
                         ? w.video
                         : w.f.sdk.fill(w.f.sdk.rewarded_loads, w.f.sdk.rewarded_loads.size() - 1);
        w.f.frames(1);
        w.ads().ShowAdmobRewardedVideoAd();
        ASSERT_EQ(video->shows, 1);
        video->earn();
        video->close();
        w.f.frames(1);
    }
    EXPECT_EQ(w.f.store.get("coins"), 400);
}

TEST(AdsRewarded, ACoinVideoThenATollPassWithoutASceneChange) {
    WithVideo w;
    mainmanu_shared::reward_coins_count = 2;
    w.ads().ShowAdmobRewardedVideoAd();
    w.video->earn();
    w.video->close();
    w.f.frames(1);
    auto second = w.f.sdk.fill(w.f.sdk.rewarded_loads, 1);
    w.f.frames(1);
    mainmanu_shared::reward_coins_count = 1;  // the toll plaza's watch-ad button
    w.ads().ShowAdmobRewardedVideoAd();
    second->earn();
    // The second video is not closed, so the pass is granted on the reward alone. The coins stay
    // at 200 because the purpose changed before this show.
    w.f.frames(1);
    EXPECT_EQ(w.f.store.get("coins"), 200);
    EXPECT_EQ(AdsManager_shared::r_count, 2);
}

TEST(AdsRewarded, NoVideoLoadedShowsNothingAndStartsALoad) {
    Started s([](AdsManager&) {});
    auto& loads = s.f.sdk.rewarded_loads;
    ASSERT_EQ(loads.size(), 1u);
    s.f.sdk.fail(loads, 0);
    s.f.frames(1);
    mainmanu_shared::reward_coins_count = 2;
    s.ads().ShowAdmobRewardedVideoAd();
    // No frame runs between the show and this check: the load starts inside the call itself.
    EXPECT_EQ(loads.size(), 2u);
    // The reload lands; a second request a little later plays.
    auto video = s.f.sdk.fill(loads, 1);
    s.f.frames(1);
    s.ads().ShowAdmobRewardedVideoAd();
    EXPECT_EQ(video->shows, 1);
}

TEST(AdsRewarded, AVideoRequestedBeforeTheFirstLoadFindsNone) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    f.finish_init();
    f.run_for(2);
    ads.ShowAdmobRewardedVideoAd();  // starts a load of its own
    // This request is left unanswered, and the scheduled load still goes out at 2 + 3.1 = 5.1 s,
    // so a load in flight does not cancel it.
    EXPECT_EQ(f.sdk.rewarded_loads.size(), 1u);
    f.run_for(3.1);
    EXPECT_EQ(f.sdk.rewarded_loads.size(), 2u);  // and the scheduled one at 5 s
}

TEST(AdsRewarded, ReadinessQueries) {
    WithVideo w;
    EXPECT_TRUE(w.ads().CheckIfAdmobRewardedVideoIsReady());
    // The combined query is true on the video alone; no rewarded interstitial has been filled.
    EXPECT_TRUE(w.ads().CheckIfAdmobRewardVideoRewardInterIsLoaded());
    const std::size_t loads = w.f.sdk.rewarded_loads.size();
    w.video->showable = false;  // expired
    // Asking has a side effect: a held ad that can no longer be shown is destroyed and replaced by
    // a new request. Callers that poll this start at most one load per expired ad, as the second
    // query shows.
    EXPECT_FALSE(w.ads().CheckIfAdmobRewardedVideoIsReady());
    EXPECT_EQ(w.f.sdk.rewarded_loads.size(), loads + 1);
    EXPECT_TRUE(w.video->destroyed);
    EXPECT_FALSE(w.ads().CheckIfAdmobRewardedVideoIsReady());  // none held now: no reload
    EXPECT_EQ(w.f.sdk.rewarded_loads.size(), loads + 1);
}

// ---- Rewarded interstitial and the combined operation ---------------------------------

TEST(AdsRewardedInterstitial, ItNeverPaysAndReloadsOnClose) {
    Started s([](AdsManager&) {});
    auto& loads = s.f.sdk.rewarded_interstitial_loads;
    ASSERT_EQ(loads.size(), 1u);
    auto ad = s.f.sdk.fill(loads, 0);
    s.f.frames(1);
    EXPECT_TRUE(s.ads().checkIfAdmobRewardedInterstitialIsLoaded());
    // With this purpose a rewarded video would pay 200 coins, so the zero below shows that this
    // format's reward is ignored.
    mainmanu_shared::reward_coins_count = 2;
    s.ads().ShowAdmobRewardedInterstitial();
    ASSERT_EQ(ad->shows, 1);
    ad->impression();
    ad->earn();
    ad->close();
    s.f.frames(1);
    EXPECT_EQ(s.f.store.get("coins"), 0);
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_FALSE(s.ads().isAdAlreadyShowing);
}

TEST(AdsRewardedInterstitial, TheCombinedOperationPrefersTheVideo) {
    struct Case {
        const char* what;
        bool video_ready, inter_ready;
        int video_shows, inter_shows;
        std::size_t new_video_loads, new_inter_loads_after_1s;
    };
    const Case cases[] = {
        {"video ready", true, true, 1, 0, 0, 0},
        {"only the rewarded interstitial", false, true, 0, 1, 1, 0},
        {"neither", false, false, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started s([](AdsManager&) {});
        auto video = s.f.sdk.fill(s.f.sdk.rewarded_loads, 0);
        auto inter = s.f.sdk.fill(s.f.sdk.rewarded_interstitial_loads, 0);
        s.f.frames(1);
        video->showable = c.video_ready;
        inter->showable = c.inter_ready;
        EXPECT_EQ(s.ads().CheckIfAdmobRewardVideoRewardInterIsLoaded(),
                  c.video_ready || c.inter_ready);
        // Counted after the readiness query, so that a load started by the query is not charged to
        // the show.
        const std::size_t v0 = s.f.sdk.rewarded_loads.size();
        const std::size_t i0 = s.f.sdk.rewarded_interstitial_loads.size();
        s.ads().ShowAdmobRewardVideoRewardInter();
        EXPECT_EQ(video->shows, c.video_shows);
        EXPECT_EQ(inter->shows, c.inter_shows);
        EXPECT_EQ(s.f.sdk.rewarded_loads.size() - v0, c.new_video_loads);
        EXPECT_EQ(s.f.sdk.rewarded_interstitial_loads.size(), i0);
        // When neither ad is ready, the video is requested at once and the rewarded interstitial
        // about a second later. If the interstitial was shown, it is still open here, so no reload
        // is due.
        s.f.run_for(1.05);
        EXPECT_EQ(s.f.sdk.rewarded_interstitial_loads.size() - i0, c.new_inter_loads_after_1s);
    }
}

}  // namespace
}  // namespace cb::test
