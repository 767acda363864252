// Banner slots as a player sees them: a banner comes on screen once it loaded, hiding keeps
// it loaded for the next show, and identifiers are taken in turn by every creation.
#include <gtest/gtest.h>

#include "ads/ads_fixture.h"
#include "ads/ads_manager.h"

namespace cb::test {
namespace {

using S = BannerSlot;

TEST(AdsBanners, AShowBeforeLoadingCreatesTheViewAndTheLoadPutsItOnScreen) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdmobAdpativeBannerTop();
    ASSERT_EQ(f.sdk.banners.size(), 1u);
    // The reference is to the shared record and not to the list entry, so it stays valid when more
    // banners are added to the list.
    const BannerRecord& rec = *f.sdk.banners[0];
    EXPECT_EQ(rec.loads, 1);
    EXPECT_EQ(rec.shows, 0);  // a new banner comes on screen by itself once loaded
    EXPECT_FALSE(ads.banner(S::bannerViewFullAdaptiveTop).Loaded);
    EXPECT_FALSE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);

    // Only queues the loaded event. The flags change when the next frame delivers it.
    f.sdk.banner_loaded(0);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Loaded);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);

    // Loaded: the next show reuses the view, no new request.
    ads.showAdmobAdpativeBannerTop();
    EXPECT_EQ(f.sdk.banners.size(), 1u);
    EXPECT_EQ(rec.shows, 1);
    EXPECT_EQ(rec.loads, 1);
}

// A slot holds one view at a time. Because the first view is not loaded yet, the second show
// discards it and creates another, and each creation takes the next identifier: b0, then b1.
TEST(AdsBanners, AShowWhileTheFirstLoadRunsReplacesTheLoadingView) {
    AdsFixture f([](AdsManager& m) { m.admobBannerIds = {"b0", "b1"}; });
    AdsManager& ads = f.create_service();
    ads.showAdMobRectangleBannerBottomLeft();
    ads.showAdMobRectangleBannerBottomLeft();
    ASSERT_EQ(f.sdk.banners.size(), 2u);
    EXPECT_TRUE(f.sdk.banners[0]->destroyed);
    EXPECT_EQ(f.sdk.banners[0]->unit, "b0");
    EXPECT_EQ(f.sdk.banners[1]->unit, "b1");

    // The replaced view's load still reports: it changes nothing.
    f.sdk.banner_loaded(0);
    // The fake kept the callbacks of the freed view, so this event does reach the service's code.
    // It has to be told apart from an event of the live view, or the slot would count as loaded
    // too early.
    f.frames(1);
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleBottomLeft).Loaded);
    f.sdk.banner_loaded(1);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleBottomLeft).Showing);
    // A late failure of the replaced view does not take the live one down either.
    f.sdk.banner_failed(0);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleBottomLeft).Loaded);
}

TEST(AdsBanners, HideAllThenShowOneBringsBackOnlyThatBannerWithoutANewLoad) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdmobAdpativeBannerTop();
    ads.showAdMobRectangleBannerBottomLeft();
    f.sdk.banner_loaded(0);
    f.sdk.banner_loaded(1);
    f.frames(1);

    ads.hideAllAdmobBanners();
    // Hiding clears Showing but leaves Loaded set. That difference lets the next show reuse the
    // view instead of requesting a new banner.
    for (S s : {S::bannerViewFullAdaptiveTop, S::bannerViewRectangleBottomLeft}) {
        EXPECT_TRUE(ads.banner(s).Loaded);
        EXPECT_FALSE(ads.banner(s).Showing);
    }
    EXPECT_EQ(f.sdk.banners[0]->hides, 1);
    EXPECT_EQ(f.sdk.banners[1]->hides, 1);

    ads.showAdmobAdpativeBannerTop();
    // Still two records, so the show below a full hide made no new request. The other banner stays
    // off screen because nothing asked for it.
    EXPECT_EQ(f.sdk.banners.size(), 2u);
    EXPECT_EQ(f.sdk.banners[0]->shows, 1);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleBottomLeft).Showing);
    EXPECT_EQ(f.sdk.banners[1]->shows, 0);
}

TEST(AdsBanners, HideGroupsTakeDownTheirOwnPlaceOnly) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdMobBannerTop();
    ads.showAdmobSmartBannerTop();
    ads.showAdMobBannerBottom();
    ads.showAdMobRectangleBannerTopLeft();
    // The slots were filled in the order of the four calls above, so records 0 to 3 are top, smart
    // top, bottom and top-left rectangle.
    for (std::size_t i = 0; i < 4; ++i) f.sdk.banner_loaded(i);
    f.frames(1);

    // The top group takes in both the plain and the smart banner, but not the rectangle in the
    // top-left corner, which has a hide operation of its own.
    ads.hideAdmobTopBanner();
    EXPECT_FALSE(ads.banner(S::bannerViewTop).Showing);
    EXPECT_FALSE(ads.banner(S::bannerViewSmartTop).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewBottom).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleTopLeft).Showing);
    ads.hideAdmobTopLeftBanner();
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleTopLeft).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewBottom).Showing);
}

// Hiding must cope with slots that have no view, and must not create one in order to hide it.
TEST(AdsBanners, HidingWithNothingCreatedIsHarmless) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.hideAllAdmobBanners();
    ads.hideAdmobCenterBanner();
    EXPECT_TRUE(f.sdk.banners.empty());
}

TEST(AdsBanners, AFailedLoadClearsTheFlagsAndTheNextShowTriesTheNextUnit) {
    AdsFixture f([](AdsManager& m) { m.admobBannerIds = {"b0", "b1"}; });
    AdsManager& ads = f.create_service();
    ads.showAdMobBannerBottom();
    f.sdk.banner_loaded(0);
    f.frames(1);
    ads.hideAdmobBottomBanner();
    // Showing the loaded banner again reuses its view and takes no identifier. That is why the
    // creation after the failure gets b1, the second in the list.
    ads.showAdMobBannerBottom();
    EXPECT_EQ(f.sdk.banners.size(), 1u);

    // The network drops the banner on a refresh.
    f.sdk.banner_failed(0);
    f.frames(1);
    EXPECT_FALSE(ads.banner(S::bannerViewBottom).Loaded);
    EXPECT_FALSE(ads.banner(S::bannerViewBottom).Showing);
    EXPECT_FALSE(f.sdk.banners[0]->destroyed);  // the failed view stays until the next show

    // The failure cleared Loaded, so this show creates a new view. The failed one is destroyed
    // only now, when its replacement takes the slot.
    ads.showAdMobBannerBottom();
    ASSERT_EQ(f.sdk.banners.size(), 2u);
    EXPECT_TRUE(f.sdk.banners[0]->destroyed);
    EXPECT_EQ(f.sdk.banners[1]->unit, "b1");
}

// Which unit each banner creation uses, and where bannerInc ends.
TEST(AdsBanners, IdentifiersAreTakenInTurnByAllSlotsTogether) {
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        bool test_ads;
        std::vector<std::string> units;  // of five creations in five different slots
        // The position that the next creation would use. With three identifiers, five creations go
        // through 0, 1, 2, 0, 1 and leave it at 2. With an empty list or in test mode it stays at
        // 0.
        int inc_after;
    };
    const Case cases[] = {
        {"three ids", {"b0", "b1", "b2"}, false, {"b0", "b1", "b2", "b0", "b1"}, 2},
        {"empty list", {}, false, std::vector<std::string>(5, "test/banner"), 0},
        {"test mode", {"b0", "b1", "b2"}, true, std::vector<std::string>(5, "test/banner"), 0},
        {"empty entries",
         {"", "b1", ""},
         false,
         {"test/banner", "b1", "test/banner", "test/banner", "b1"},
         2},
        {"one id", {"b0"}, false, std::vector<std::string>(5, "b0"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh service, so each one starts counting from the first identifier.
        AdsFixture f([&](AdsManager& m) {
            m.admobBannerIds = c.ids;
            m.ShowTestAds = c.test_ads;
        });
        AdsManager& ads = f.create_service();
        // Five different slots are used and each show creates a view, so no call is absorbed by a
        // banner that is already loaded. An empty entry still takes its turn and only changes the
        // unit that is requested.
        ads.showAdMobBannerTop();
        ads.showAdMobRectangleBannerBottomLeft();
        ads.showAdmobAdpativeBannerTop();
        ads.showAdmobSmartBannerBottom();
        ads.showAdmobAdpativeBannerBottomRightCustomWidth();
        ASSERT_EQ(f.sdk.banners.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(f.sdk.banners[i]->unit, c.units[i]) << i;
        EXPECT_EQ(ads.bannerInc, c.inc_after);
    }
}

// finish_init() is not called here, so the SDK has been started but has not answered. Banner shows
// go out at once, while the scheduled full-screen loads wait for that answer.
TEST(AdsBanners, BannersLoadBeforeTheSdkFinishedInitializing) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ASSERT_EQ(f.sdk.initialize_calls, 1);
    ads.showAdmobAdpativeBannerTop();
    ads.showAdMobRectangleBannerBottomLeft();
    EXPECT_EQ(f.sdk.banners.size(), 2u);
}

}  // namespace
}  // namespace cb::test
