// The advertising service's life: one instance across scenes, initialization and its
// schedule, the consent and low-memory gates, SDK callbacks that outlive the service, and
// what scripts can read and bind.
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ads/ads_fixture.h"
#include "ads/field_reader.h"

namespace cb::test {
namespace {

using S = BannerSlot;

// Checks that creating the object registers it in AdsManager::instance, starts the SDK and
// measures memory, and that the same object is still registered after a scene change.
TEST(AdsManagerLife, CreationSetsUpTheSingleServiceAndKeepsItAcrossLoads) {
    AdsFixture f;
    f.start();
    EXPECT_EQ(AdsManager::instance, nullptr);
    // The count starts at 7 so that the later expectation of 1 proves creation assigns a fixed
    // value. An untouched count would read 7, and an incremented one 8.
    AdsManager_shared::r_count = 7;
    f.device().set_memory_mb(3000);

    AdsManager& ads = f.create_service();
    EXPECT_EQ(AdsManager::instance, &ads);
    EXPECT_EQ(AdsManager_shared::r_count, 1);
    EXPECT_EQ(ads.minRamSize, 2048);
    EXPECT_FLOAT_EQ(ads.deviceRam, 3000);
    EXPECT_EQ(f.sdk.initialize_calls, 1);
    // The service's own call of InitializeAdmob is not a call by the game.
    EXPECT_EQ(f.calls("AdsManager.InitializeAdmob"), 0);

    // Loading another scene replaces the active one. The service survives because its object sits
    // in the scene returned by kept(), so the test compares addresses to show that it is the same
    // object and not a new copy.
    f.runtime->load("mainmanu");
    f.frames(2);
    EXPECT_EQ(f.runtime->active_name(), "mainmanu");
    EXPECT_EQ(AdsManager::instance, &ads);
    EXPECT_FALSE(f.admanager->destroyed());
    EXPECT_EQ(&f.admanager->scene(), &f.runtime->kept());
}

// Covers a scene that brings its own service object while one is already running. The newcomer has
// to go without starting the SDK again and without dropping the ads that the first one holds.
TEST(AdsManagerLife, ASecondServiceObjectRemovesItselfAndLeavesTheFirstAlone) {
    AdsManager* second = nullptr;
    // The callback adds the extra object to the scene and passes its address out through second.
    // The pointer is meaningful only once that scene has been built, hence the null check after
    // the load below.
    AdsFixture f({}, [&](Scene& s) {
        GameObject& o = s.create_object("another admanager");
        second = &s.add<AdsManager>(o);
    });
    AdsManager& ads = f.create_service();
    f.finish_init();
    f.run_for(0.6);
    ASSERT_EQ(f.sdk.interstitial_loads.size(), 0u);  // no identifiers: slot stays empty

    // Together with the 0.6 s above this makes 5.6 s since initialization, past the 5 s mark at
    // which the first rewarded load is requested. Without that wait fill() would find no load 0 to
    // answer.
    f.run_for(5);
    auto video = f.sdk.fill(f.sdk.rewarded_loads, 0);
    f.frames(1);
    ASSERT_TRUE(ads.rewarded_video().Loaded);

    f.runtime->load("mainmanu");
    f.frames(1);  // the load happens at the end of this frame; the second wakes then
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(AdsManager::instance, &ads);
    // This frame lets the second object's removal take effect. The object is then looked up by
    // name, because second may no longer point at anything alive.
    f.frames(1);
    EXPECT_EQ(f.runtime->scene().find("another admanager"), nullptr);
    EXPECT_EQ(f.sdk.initialize_calls, 1);
    EXPECT_TRUE(ads.rewarded_video().Loaded);
    EXPECT_FALSE(video->destroyed);
}

// Pins the spread of the first loads by counting requests just before and just after each expected
// moment. Interstitials start near 0.5 s and the fifth comes near 2.5 s; the rewarded video
// follows near 5 s and the rewarded interstitial near 6 s.
TEST(AdsManagerLife, InitializationStartsTheStockOnItsSchedule) {
    AdsFixture f([](AdsManager& m) {
        m.admobInterstitialIds = {"i0", "i1", "i2", "i3", "i4"};
        m.showAppOpenAd = true;
    });
    f.create_service();
    f.finish_init();
    // Only the app-open ad loads at once; the rest is spread out.
    EXPECT_EQ(f.sdk.app_open_loads.size(), 1u);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 0u);

    // One checkpoint: the moment up to which play runs, and the total number of requests of each
    // format by then. The counts are cumulative, so 4 at 2.45 s and 5 at 2.55 s mean that one
    // interstitial was requested between them.
    struct Step {
        double until;
        std::size_t interstitials, rewarded, rewarded_interstitials;
    };
    // Times are game seconds after the completion was delivered.
    const Step steps[] = {{0.45, 0, 0, 0}, {0.55, 1, 0, 0}, {2.45, 4, 0, 0}, {2.55, 5, 0, 0},
                          {4.95, 5, 0, 0}, {5.05, 5, 1, 0}, {5.95, 5, 1, 0}, {6.05, 5, 1, 1}};
    double t = 0;
    for (const Step& s : steps) {
        // run_for takes a duration while the table holds moments, so only the difference is
        // played. Going from 0.45 to 0.55 runs 0.10 s.
        f.run_for(s.until - t);
        t = s.until;
        SCOPED_TRACE(testing::Message() << "at " << s.until << " s");
        EXPECT_EQ(f.sdk.interstitial_loads.size(), s.interstitials);
        EXPECT_EQ(f.sdk.rewarded_loads.size(), s.rewarded);
        EXPECT_EQ(f.sdk.rewarded_interstitial_loads.size(), s.rewarded_interstitials);
    }
}

// Two initialize calls are outstanding before either is answered. Each completion starts its own
// schedule, so every format is requested twice although only one interstitial identifier exists.
TEST(AdsManagerLife, EachCompletedInitializationSchedulesTheLoadsAgain) {
    AdsFixture f([](AdsManager& m) { m.admobInterstitialIds = {"i0"}; });
    AdsManager& ads = f.create_service();
    ads.InitializeAdmob();  // the consent path's second call
    EXPECT_EQ(f.sdk.initialize_calls, 2);
    EXPECT_EQ(f.calls("AdsManager.InitializeAdmob"), 1);
    // The fake SDK keeps one callback for each initialize call and answers all the waiting ones
    // together, so both schedules start at the same point.
    f.finish_init();
    // The last scheduled load comes near 6 s, so 6.1 s covers a complete schedule.
    f.run_for(6.1);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 2u);
    EXPECT_EQ(f.sdk.rewarded_loads.size(), 2u);
    EXPECT_EQ(f.sdk.rewarded_interstitial_loads.size(), 2u);
}

TEST(AdsManagerLife, EmptyIdentifiersBecomeTheTestUnitsOfTheirFormat) {
    AdsFixture f([](AdsManager& m) {
        m.admobBannerIds = {"", "b1", ""};
        m.admobInterstitialIds = {"i0", ""};
        m.appOpenAdID = "";
        m.admobRewardedVideoID = "video";
    });
    AdsManager& ads = f.create_service();
    // In the banner list only the first entry is filled in at creation. The third stays empty here
    // and gets its test unit when a banner is created with it.
    EXPECT_EQ(ads.admobBannerIds, (std::vector<std::string>{"test/banner", "b1", ""}));
    // In the interstitial list an empty entry is replaced at a later position too, here at index
    // 1, while i0 keeps its place.
    EXPECT_EQ(ads.admobInterstitialIds, (std::vector<std::string>{"i0", "test/interstitial"}));
    EXPECT_EQ(ads.appOpenAdID, "test/app_open");
    EXPECT_EQ(ads.admobRewardedInterstitialID, "test/rewarded_interstitial");
    EXPECT_EQ(ads.admobRewardedVideoID, "video");
}

// ---- Gates ----------------------------------------------------------------------------

// Every request the game can make, as a scene control would make it.
void request_everything(AdsManager& ads) {
    // The three banner calls go to different slots, so none of them replaces another's view.
    // Hiding comes last and removes no record from the fake, so callers can still count the
    // banners that were created.
    ads.showAdmobAdpativeBannerTop();
    ads.showAdMobRectangleBannerBottomLeft();
    ads.showAdMobBannerCenter();
    ads.showAdmobInterstitial();
    ads.ShowAdmobRewardedVideoAd();
    ads.ShowAdmobRewardedInterstitial();
    ads.ShowAdmobRewardVideoRewardInter();
    ads.LoadAppOpenAd();
    ads.ShowAdmobAppOpenAd();
    ads.hideAllAdmobBanners();
}

TEST(AdsManagerGate, WithoutConsentNothingIsInitializedOrRequestedUntilConsentArrives) {
    AdsFixture f([](AdsManager& m) {
        m.admobInterstitialIds = {"i0"};
        m.showAppOpenAd = true;
    });
    // Consent has to be denied before the service is created, because creation itself tries to
    // initialize the SDK.
    f.consent.allowed = false;
    AdsManager& ads = f.create_service();
    EXPECT_EQ(f.sdk.initialize_calls, 0);
    request_everything(ads);
    // Seven seconds is longer than the complete load schedule, so a schedule started by mistake
    // would show up in the request count.
    f.run_for(7);
    EXPECT_EQ(f.sdk.requests(), 0u);
    EXPECT_FALSE(ads.CheckIfAdmobRewardedVideoIsReady());
    EXPECT_FALSE(ads.CheckIfAdmobRewardVideoRewardInterIsLoaded());
    EXPECT_FALSE(ads.checkIfAdmobRewardedInterstitialIsLoaded());

    // The consent form is dismissed with ads allowed: the consent path initializes.
    f.consent.allowed = true;
    ads.InitializeAdmob();
    EXPECT_EQ(f.sdk.initialize_calls, 1);
    f.finish_init();
    EXPECT_EQ(f.sdk.app_open_loads.size(), 1u);
    f.run_for(6.1);
    EXPECT_EQ(f.sdk.interstitial_loads.size(), 1u);
    EXPECT_EQ(f.sdk.rewarded_loads.size(), 1u);
    // Exactly one banner is expected, which also shows that the banner requests refused earlier
    // were dropped and not kept for later.
    ads.showAdmobAdpativeBannerTop();
    EXPECT_EQ(f.sdk.banners.size(), 1u);
}

TEST(AdsManagerGate, ConsentWithdrawnStopsLoadsThatWereAlreadyScheduled) {
    AdsFixture f([](AdsManager& m) { m.admobInterstitialIds = {"i0"}; });
    f.create_service();
    f.finish_init();
    f.consent.allowed = false;
    f.run_for(7);
    EXPECT_EQ(f.sdk.requests(), 0u);
}

TEST(AdsManagerGate, LowMemoryDevicesStayIdleOnlyWhenTheSwitchIsOn) {
    struct Case {
        int ram_mb;
        bool stop_on_low_end;
        bool ads_on;
    };
    // The limit is 2048 MB and belongs to the allowed side: 2047 is refused and 2048 passes. With
    // the switch off, even 512 MB is allowed.
    const Case cases[] = {{1024, true, false}, {2047, true, false}, {2048, true, true},
                          {6144, true, true},  {1024, false, true}, {512, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ram_mb << " MB, switch " << c.stop_on_low_end);
        AdsFixture f([&](AdsManager& m) {
            m.StopShowingAdsOnLowEndDevices = c.stop_on_low_end;
            m.admobInterstitialIds = {"i0"};
        });
        f.start();
        // Memory is set before creation because the service measures it then and judges by the
        // stored value afterwards.
        f.device().set_memory_mb(c.ram_mb);
        AdsManager& ads = f.create_service();
        EXPECT_EQ(ads.ads_allowed(), c.ads_on);
        EXPECT_EQ(f.sdk.initialize_calls, c.ads_on ? 1 : 0);
        // No time passes and initialization is not finished, so the requests counted below come
        // from these calls and not from the schedule. Asking to show a rewarded video when none is
        // loaded already starts a load.
        request_everything(ads);
        EXPECT_EQ(f.sdk.banners.empty(), !c.ads_on);
        EXPECT_EQ(f.sdk.rewarded_loads.empty(), !c.ads_on);
    }
}

TEST(AdsManagerGate, OnALowMemoryDeviceARewardedVideoNeverPays) {
    AdsFixture f([](AdsManager& m) { m.StopShowingAdsOnLowEndDevices = true; });
    f.start();
    // The service starts with enough memory so that a video can be requested and loaded. Only then
    // is the measured value lowered below the limit, which leaves a loaded ad that the gate must
    // still hold back.
    f.device().set_memory_mb(4096);
    AdsManager& ads = f.create_service();
    f.finish_init();
    f.run_for(5.1);
    auto video = f.sdk.fill(f.sdk.rewarded_loads, 0);
    // fill() only queues its answer. The ad reaches the service when this frame delivers the
    // queue.
    f.frames(1);
    // The device turns out smaller (the gate reads deviceRam, measured at creation).
    ads.deviceRam = 1000;
    mainmanu_shared::reward_coins_count = 2;
    ads.ShowAdmobRewardedVideoAd();
    EXPECT_EQ(video->shows, 0);
    EXPECT_EQ(f.store.get("coins"), 0);
}

// ---- Callbacks that outlive the service -----------------------------------------------

TEST(AdsManagerLife, CallbacksArrivingAfterTheServiceWasDestroyedDoNothing) {
    // Leaves as much as possible open when the service goes away: a banner still loading, an
    // interstitial and an app-open load unanswered, a rewarded video on screen and a second
    // initialization pending.
    AdsFixture f([](AdsManager& m) {
        m.admobInterstitialIds = {"i0"};
        m.showAppOpenAd = true;
    });
    AdsManager& ads = f.create_service();
    ads.showAdmobAdpativeBannerTop();
    f.finish_init();
    // By 5.1 s both the interstitial load and the rewarded load have been requested, so each has a
    // record that can be answered.
    f.run_for(5.1);
    auto video = f.sdk.fill(f.sdk.rewarded_loads, 0);
    f.frames(1);
    mainmanu_shared::reward_coins_count = 2;
    // Showing the video hands the fake the callback for an earned reward. Without this call the
    // earn() events below would have nothing to call and would prove nothing.
    ads.ShowAdmobRewardedVideoAd();
    ASSERT_EQ(video->shows, 1);
    // The first initialization was already answered, so this call puts one new callback in the
    // waiting list for finish_init() to deliver after the destruction.
    ads.InitializeAdmob();  // a second initialization still in flight

    f.admanager->destroy();
    f.frames(1);
    EXPECT_EQ(AdsManager::instance, nullptr);
    // The record is shared with the fake SDK and outlives the banner view, so it can still be read
    // after the service has freed the view.
    EXPECT_TRUE(f.sdk.banners[0]->destroyed);
    EXPECT_TRUE(video->destroyed);

    // Everything the SDK still had in hand arrives now.
    video->impression();
    video->earn();
    video->close();
    // The view is gone by now. The fake uses the callbacks that it copied from the view when that
    // was freed.
    f.sdk.banner_loaded(0);
    f.sdk.fill(f.sdk.interstitial_loads, 0);
    f.sdk.fail(f.sdk.app_open_loads, 0);
    f.sdk.finish_init();
    f.frames(3);
    EXPECT_EQ(f.store.get("coins"), 0);
    EXPECT_TRUE(f.device().error_log().empty());

    // And even after the app is gone.
    video->earn();
    video->close();
    // The events are queued before the runtime goes, and no frame can deliver them afterwards, so
    // the queue is pumped by hand. The SDK and the store belong to the fixture and are still there
    // to be checked.
    f.runtime.reset();
    f.sdk.pump();
    EXPECT_EQ(f.store.get("coins"), 0);
}

// ---- What scripts and scene controls see ----------------------------------------------

TEST(AdsManagerFields, SettingsComeFirstInTheirOrderAndRunTimeFlagsAreReadable) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    auto names = field_names(ads);
    const std::vector<std::string> settings = {"showAppOpenAd",
                                               "StopShowingAdsOnLowEndDevices",
                                               "admobBannerIds",
                                               "admobInterstitialIds",
                                               "admobRewardedInterstitialID",
                                               "admobRewardedVideoID",
                                               "appOpenAdID",
                                               "ShowTestAds"};
    // Stops the test if there are fewer than eight names, since the next line takes a range of
    // eight from the front.
    ASSERT_GE(names.size(), settings.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8), settings);
    for (const char* n :
         {"bannerViewTopLoaded", "bannerViewSmartBottomShowing", "minRamSize", "deviceRam",
          "bannerInc", "interstitialAd0Loaded", "interstitialAd4Loaded",
          "rewardedInterstitialADLoaded", "videoADLoaded", "thisAppOpenAdLoaded",
          "isAdAlreadyShowing", "wentToBackground", "isShowingAppOpenAd"})
        EXPECT_TRUE(read_field(ads, n).has_value()) << n;
    EXPECT_EQ(read_field(ads, "minRamSize"), 2048);
    // A set drops repeats, so equal sizes mean that no field name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// Values preset in the scene must not leak into run-time state. With bannerInc back at 0, the
// first banner created takes the first identifier of the list.
TEST(AdsManagerFields, ScenePresetRunTimeFlagsAreResetOnCreation) {
    AdsFixture f([](AdsManager& m) {
        m.isAdAlreadyShowing = true;
        m.bannerInc = 5;
    });
    AdsManager& ads = f.create_service();
    EXPECT_FALSE(ads.isAdAlreadyShowing);
    EXPECT_EQ(ads.bannerInc, 0);
}

// Collects the operations that a behaviour offers by name, so that a test can call them the way a
// scene control would, without naming the method in C++.
class HandlerCollector final : public HandlerVisitor {
  public:
    explicit HandlerCollector(Behaviour* owner) : HandlerVisitor(owner) {}
    void handler(std::string_view name, std::function<void()> call) override {
        // emplace keeps the first binding of a name and ignores a repeat. The count of 40 expected
        // below is therefore a count of distinct names.
        calls.emplace(std::string(name), std::move(call));
    }
    std::map<std::string, std::function<void()>> calls;
};

TEST(AdsManagerFields, EveryBannerShowOperationIsBoundAndFillsItsOwnSlot) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    HandlerCollector h(&ads);
    ads.handlers(h);
    EXPECT_EQ(h.calls.size(), 40u);
    for (const char* op :
         {"InitializeAdmob", "hideAllAdmobBanners", "hideAdmobCenterBanner",
          "showAdmobInterstitial", "ShowAdmobRewardedVideoAd", "ShowAdmobRewardedInterstitial",
          "LoadAppOpenAd", "ShowAdmobAppOpenAd", "ShowAdmobRewardVideoRewardInter"})
        EXPECT_TRUE(h.calls.count(op)) << op;

    for (const BannerSlotInfo& info : kBannerSlots) {
        // A slot without a show operation cannot be filled by name and is skipped. The last loop
        // relies on this too: such a slot must still be unloaded after all the others were filled.
        if (!info.show_op) continue;
        SCOPED_TRACE(info.show_op);
        ASSERT_TRUE(h.calls.count(info.show_op));
        // The count before the call is also the index of the record that the call adds, and
        // banner_loaded() uses it as such below.
        std::size_t before = f.sdk.banners.size();
        h.calls[info.show_op]();
        ASSERT_EQ(f.sdk.banners.size(), before + 1);
        const BannerRecord& rec = *f.sdk.banners.back();
        AdSize want = banner_size(info.shape);
        EXPECT_EQ(rec.position, info.position);
        EXPECT_EQ(rec.size.kind, want.kind);
        EXPECT_EQ(rec.size.width, want.width);
        f.sdk.banner_loaded(before);
        f.frames(1);
        EXPECT_EQ(read_field(ads, info.loaded_field), 1);
        EXPECT_EQ(read_field(ads, info.showing_field), 1);
        EXPECT_EQ(f.calls(std::string("AdsManager.") + info.show_op), 1);
    }
    // Each slot filled exactly its own flags.
    for (const BannerSlotInfo& info : kBannerSlots)
        EXPECT_EQ(ads.banner(info.slot).Loaded, info.show_op != nullptr) << info.name;
}

TEST(AdsManagerFields, CallsTheServiceMakesToItselfAreNotCounted) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    f.finish_init();
    f.run_for(5.1);
    f.sdk.fill(f.sdk.rewarded_loads, 0);
    f.frames(1);
    // The operation goes on to ShowAdmobRewardedVideoAd by itself. Only the outer call counts as
    // one made by the game, so the inner counter stays at 0.
    ads.ShowAdmobRewardVideoRewardInter();
    EXPECT_EQ(f.calls("AdsManager.ShowAdmobRewardVideoRewardInter"), 1);
    EXPECT_EQ(f.calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
    ads.hideAllAdmobBanners();
    EXPECT_EQ(f.calls("AdsManager.hideAllAdmobBanners"), 1);
    EXPECT_EQ(f.calls("AdsManager.hideAdmobTopBanner"), 0);
}

}  // namespace
}  // namespace cb::test
