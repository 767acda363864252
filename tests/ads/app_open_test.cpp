// The app-open ad: shown when the player comes back from the background, never on top of
// the service's own full-screen ads, with the banners hidden around it.
#include <gtest/gtest.h>

#include "ads/ads_fixture.h"
#include "ads/ads_manager.h"

namespace cb::test {
namespace {

using S = BannerSlot;

// Starts a service with one interstitial and one app-open identifier and completes its
// initialization, so with the switch on the first app-open load is already waiting for an answer
// when a test begins.
struct AppOpen {
    explicit AppOpen(bool show_app_open = true)
        : f([show_app_open](AdsManager& m) {
              m.showAppOpenAd = show_app_open;
              m.admobInterstitialIds = {"i0"};
              m.appOpenAdID = "open";
          }) {
        f.create_service();
        f.finish_init();
    }
    AdsManager& ads() { return f.ads(); }
    std::shared_ptr<FakeAppOpen> fill_app_open() {
        // Answers the newest app-open load. At least one must have been requested: with an empty
        // list the index would wrap around and the fake's at() would throw.
        auto ad = f.sdk.fill(f.sdk.app_open_loads, f.sdk.app_open_loads.size() - 1);
        f.frames(1);
        return ad;
    }
    // The player leaves the app and comes back; then 0.3 s of play.
    void background_and_back() {
        f.runtime->set_paused(true);
        f.frames(10);
        f.runtime->set_paused(false);
        // The service waits 0.15 s of game time after a return before it decides about the ad, so
        // 0.3 s is enough to see the result.
        f.run_for(0.3);
    }
    AdsFixture f;
};

TEST(AdsAppOpen, AReturnFromTheBackgroundShowsTheLoadedAd) {
    AppOpen a;
    ASSERT_EQ(a.f.sdk.app_open_loads.size(), 1u);
    EXPECT_EQ(a.f.sdk.app_open_loads[0].unit, "open");
    auto ad = a.fill_app_open();
    a.background_and_back();
    EXPECT_EQ(ad->shows, 1);
    ad->impression();
    // The impression is only queued by the fake, so a frame has to pass before the flag can be
    // checked.
    a.f.frames(1);
    EXPECT_TRUE(a.ads().isShowingAppOpenAd);

    // While it is on screen another show request does nothing.
    a.ads().ShowAdmobAppOpenAd();
    EXPECT_EQ(ad->shows, 1);

    ad->close();
    a.f.frames(1);
    EXPECT_FALSE(a.ads().isShowingAppOpenAd);
    EXPECT_FALSE(a.ads().wentToBackground);
    EXPECT_FALSE(a.ads().app_open().Loaded);
    EXPECT_FALSE(ad->destroyed);  // let go of, not destroyed
    // Closing the ad requests its successor at once, so that the next return can find one loaded.
    EXPECT_EQ(a.f.sdk.app_open_loads.size(), 2u);
}

TEST(AdsAppOpen, NothingLoadedOnReturnStartsALoadAndTheNextReturnShowsIt) {
    AppOpen a;
    // Answers the first load with a failure, which leaves the slot empty and writes one line to
    // the error log.
    a.f.sdk.fail(a.f.sdk.app_open_loads, 0);
    a.f.frames(1);
    ASSERT_EQ(a.f.device().error_log().size(), 1u);
    EXPECT_NE(a.f.device().error_log()[0].find("app-open"), std::string::npos);

    a.background_and_back();
    EXPECT_EQ(a.f.sdk.app_open_loads.size(), 2u);
    auto ad = a.fill_app_open();
    // An ad that arrives after the return is kept and not shown on its own. It waits for the next
    // return.
    EXPECT_EQ(ad->shows, 0);
    a.background_and_back();
    EXPECT_EQ(ad->shows, 1);
}

TEST(AdsAppOpen, AnExpiredAdIsReplacedInsteadOfShown) {
    AppOpen a;
    auto ad = a.fill_app_open();
    // Makes can_show() answer false while the ad still counts as loaded, which is how an expired
    // ad looks to the service. Unlike an ad closed by the player, this one is destroyed before the
    // replacement is requested.
    ad->showable = false;
    a.background_and_back();
    EXPECT_EQ(ad->shows, 0);
    EXPECT_TRUE(ad->destroyed);
    EXPECT_EQ(a.f.sdk.app_open_loads.size(), 2u);
}

TEST(AdsAppOpen, NoAppOpenAdOnTopOfAnInterstitial) {
    // Whichever comes first after the return, the close event or the 0.15 s timer.
    for (bool close_first : {false, true}) {
        SCOPED_TRACE(close_first ? "close first" : "timer first");
        AppOpen a;
        auto open = a.fill_app_open();
        // The first interstitial is requested near 0.5 s, so after 0.6 s there is a load to
        // answer.
        a.f.run_for(0.6);
        auto inter = a.f.sdk.fill(a.f.sdk.interstitial_loads, 0);
        a.f.frames(1);
        a.ads().showAdmobInterstitial();
        ASSERT_EQ(inter->shows, 1);
        inter->impression();
        a.f.frames(1);
        a.f.runtime->set_paused(true);  // the interstitial covers the app
        a.f.frames(5);
        // Queued during the pause, the close event is delivered by the first frame of play, before
        // the 0.15 s have passed. In the other case the 0.5 s below let the timer run out while
        // the interstitial still counts as showing.
        if (close_first) inter->close();
        a.f.runtime->set_paused(false);
        a.f.run_for(0.5);
        if (!close_first) inter->close();
        // Leaves time for an app-open ad that was merely delayed to appear, so a count of zero
        // means that it was dropped for this return. Both flags must also be clear in either
        // order.
        a.f.run_for(0.5);
        EXPECT_EQ(open->shows, 0);
        EXPECT_FALSE(a.ads().isAdAlreadyShowing);
        EXPECT_FALSE(a.ads().wentToBackground);
    }
}

// Uses one banner on screen and one that is loaded but hidden, to show that only the visible one
// is hidden and brought back, whether the ad closes normally or fails to show.
TEST(AdsAppOpen, BannersAreHiddenAroundTheAdAndTheSameOnesComeBack) {
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails to show" : "closed");
        AppOpen a;
        AdsManager& ads = a.ads();
        ads.showAdmobAdpativeBannerTop();
        ads.showAdMobRectangleBannerBottomLeft();
        a.f.sdk.banner_loaded(0);
        a.f.sdk.banner_loaded(1);
        a.f.frames(1);
        ads.hideAdmobBottomLeftBanner();  // loaded but off screen
        const BannerRecord& top = *a.f.sdk.banners[0];
        const BannerRecord& rect = *a.f.sdk.banners[1];
        // The explicit hide above may already have been counted, so the test compares against this
        // value instead of zero.
        const int rect_hides = rect.hides;

        auto ad = a.fill_app_open();
        a.background_and_back();
        ASSERT_EQ(ad->shows, 1);
        EXPECT_EQ(top.hides, 1);
        EXPECT_EQ(rect.hides, rect_hides);
        EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);  // flags untouched

        if (fails) {
            ad->fail_show();
        } else {
            ad->impression();
            ad->close();
        }
        a.f.frames(1);
        // The banner first came on screen through its load, without a show() call, so the single
        // call counted here is its return after the ad.
        EXPECT_EQ(top.shows, 1);
        EXPECT_EQ(rect.shows, 0);
        EXPECT_FALSE(ads.banner(S::bannerViewRectangleBottomLeft).Showing);
        EXPECT_FALSE(ads.isShowingAppOpenAd);
        EXPECT_FALSE(ads.app_open().Loaded);
    }
}

TEST(AdsAppOpen, AReturnDuringAPausedLevelShowsTheAdOnlyOnceTimeRuns) {
    AppOpen a;
    auto ad = a.fill_app_open();
    // The wait after a return runs on game time. At scale 0 it makes no progress, so even two more
    // seconds show nothing, and it finishes once the scale is back at 1.
    a.f.runtime->time().set_scale(0);
    a.background_and_back();
    a.f.run_for(2);
    EXPECT_EQ(ad->shows, 0);
    a.f.runtime->time().set_scale(1);
    a.f.run_for(0.3);
    EXPECT_EQ(ad->shows, 1);
}

// The second return comes three frames after the first. The 0.5 s at the end outlast the wait of
// both returns, so a second show would be counted.
TEST(AdsAppOpen, TwoQuickReturnsShowTheAdOnce) {
    AppOpen a;
    auto ad = a.fill_app_open();
    a.f.runtime->set_paused(true);
    a.f.runtime->set_paused(false);
    a.f.frames(3);
    a.f.runtime->set_paused(true);
    a.f.runtime->set_paused(false);
    a.f.run_for(0.5);
    EXPECT_EQ(ad->shows, 1);
}

TEST(AdsAppOpen, SwitchedOffNothingLoadsOrShows) {
    AppOpen a(false);
    EXPECT_TRUE(a.f.sdk.app_open_loads.empty());
    // With the switch on, a return with an empty slot would start a load. Here the trip to the
    // background is only noted in wentToBackground, which stays set because no ad follows to clear
    // it.
    a.background_and_back();
    EXPECT_TRUE(a.f.sdk.app_open_loads.empty());
    EXPECT_TRUE(a.ads().wentToBackground);
}

}  // namespace
}  // namespace cb::test
