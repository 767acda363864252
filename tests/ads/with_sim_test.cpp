// The advertising service on the simulated ad network, driven frame by frame as the app
// drives it: the game goes to the background while a full-screen ad covers it.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads_fixture.h"
#include "ads/ads_manager.h"
#include "sdk/sim_ad_sdk.h"

namespace cb::test {
namespace {

// The runtime takes its SDK at construction, the simulation needs the runtime's clock:
// this hands the calls on to a simulation made afterwards.
class LateAdSdk final : public AdSdk {
  public:
    // Every override only forwards, and callbacks are moved on, not copied, so each completion
    // belongs to the simulation alone.
    void initialize(std::function<void()> done) override { to->initialize(std::move(done)); }
    std::unique_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                              AdPosition position) override {
        return to->create_banner(unit, size, position);
    }
    void load_interstitial(const std::string& unit, const AdRequest& r,
                           LoadCallback<InterstitialAd> done) override {
        to->load_interstitial(unit, r, std::move(done));
    }
    void load_rewarded(const std::string& unit, const AdRequest& r,
                       LoadCallback<RewardedAd> done) override {
        to->load_rewarded(unit, r, std::move(done));
    }
    void load_rewarded_interstitial(const std::string& unit, const AdRequest& r,
                                    LoadCallback<RewardedInterstitialAd> done) override {
        to->load_rewarded_interstitial(unit, r, std::move(done));
    }
    void load_app_open(const std::string& unit, const AdRequest& r,
                       LoadCallback<AppOpenAd> done) override {
        to->load_app_open(unit, r, std::move(done));
    }
    std::string test_unit(AdFormat format) const override { return to->test_unit(format); }
    // Not owned, and null until the WithSim constructor sets it; a call made earlier would
    // dereference null.
    AdSdk* to = nullptr;
};

// Holds one runtime, its services and the simulated network for a single test. Tests act through
// ads(), let time pass with run_for, then read what the simulation recorded.
class WithSim {
  public:
    // The settings callback runs while the manager's object is inactive, so flags such as
    // showAppOpenAd are in place before the object is activated as the last step.
    explicit WithSim(const std::function<void(AdsManager&)>& settings) {
        reset_shared_state();
        RuntimeServices services;
        services.store = &store;
        services.ad_sdk = &late;
        services.consent = &consent;
        // Reads sim when called, not now: it is still null here and is made only after the
        // runtime. Nothing else in this class advances the simulation.
        services.pump = [this] { sim->update(); };
        // The factory copies the settings callback, because the runtime keeps the factory and the
        // parameter is only a reference to the caller's object.
        runtime = std::make_unique<Runtime>(
            std::vector<std::string>{"start"}, services,
            [this, settings](Runtime& rt, const std::string& name, int index) {
                auto s = std::make_unique<Scene>(rt, name, index);
                GameObject& o = s->create_object("admanager");
                o.set_active(false);
                settings(s->add<AdsManager>(o));
                admanager = &o;
                return s;
            });
        // The simulation needs the runtime's clock, and start() may already reach the SDK, so both
        // the simulation and the forwarding pointer must be set up between the two.
        sim = std::make_unique<SimAdSdk>(runtime->time(), sim_settings);
        late.to = sim.get();
        runtime->start();
        admanager->set_active(true);
    }
    ~WithSim() {
        // The runtime goes first, while the store, consent and simulation it points to still
        // exist, and before the shared state is reset, so that nothing in its teardown can touch
        // that state afterwards.
        runtime.reset();
        reset_shared_state();
    }
    // Measures real time because game time stands still while an ad covers the game; a loop on
    // game time would not end then. The small slack absorbs rounding: 0.1 s is six frames, and a
    // sum just under 0.1 must not add a seventh.
    void run_for(double seconds) {
        double end = runtime->time().real_time() + seconds - 1e-9;
        while (runtime->time().real_time() < end) {
            // As on a phone: a full-screen ad sends the game to the background.
            bool covered = sim->current_full_screen().has_value();
            // Acts only on a change, and before the frame. An ad that appears during a frame
            // therefore pauses the game from the next one, and a pause set by a test with no ad up
            // is undone here.
            if (covered != runtime->paused()) runtime->set_paused(covered);
            runtime->frame(1.0 / 60);
        }
    }
    // Matches the whole operation name, so "interstitial.load" does not count
    // "interstitial.loaded".
    int count(std::string_view op) const {
        const auto& r = sim->records();
        return static_cast<int>(std::count_if(
            r.begin(), r.end(), [&](const SimAdRecord& x) { return x.operation == op; }));
    }
    // Valid only while the manager exists; after its object is destroyed, read
    // AdsManager::instance directly.
    AdsManager& ads() { return *AdsManager::instance; }

    SimAdSettings sim_settings;
    LateAdSdk late;
    FakeConsent consent;
    MemoryStore store;
    std::unique_ptr<SimAdSdk> sim;
    std::unique_ptr<Runtime> runtime;
    // Not owned: the scene creates the object, and the factory fills this in.
    GameObject* admanager = nullptr;
};

using S = BannerSlot;

TEST(AdsWithSim, BannersComeOnScreenHideAndReturnWithoutANewLoad) {
    WithSim w([](AdsManager&) {});
    w.ads().showAdmobAdpativeBannerTop();
    w.ads().showAdMobRectangleBannerBottomLeft();
    w.run_for(1.5);
    ASSERT_EQ(w.sim->visible_banners().size(), 2u);
    EXPECT_EQ(w.sim->visible_banners()[0].unit, "sim-test/banner");
    EXPECT_TRUE(w.ads().banner(S::bannerViewFullAdaptiveTop).Showing);
    EXPECT_TRUE(w.ads().banner(S::bannerViewRectangleBottomLeft).Showing);

    w.ads().hideAllAdmobBanners();
    w.run_for(0.1);
    EXPECT_TRUE(w.sim->visible_banners().empty());
    w.ads().showAdmobAdpativeBannerTop();
    w.run_for(0.1);
    ASSERT_EQ(w.sim->visible_banners().size(), 1u);
    EXPECT_EQ(w.sim->visible_banners()[0].position, AdPosition::top);
    // Three show calls but two creates: the top banner returned from the hidden one.
    EXPECT_EQ(w.count("banner.create"), 2);
}

TEST(AdsWithSim, AnInterstitialCoversTheGameUntilClosedAndNoAppOpenAdFollows) {
    WithSim w([](AdsManager& m) {
        m.ShowTestAds = true;
        m.showAppOpenAd = true;
    });
    w.run_for(5);  // initialized at 0.5 s, loads 0.5 s apart, each answered after 1 s
    EXPECT_EQ(w.count("interstitial.loaded"), 5);
    EXPECT_EQ(w.count("app_open.loaded"), 1);
    w.ads().showAdmobInterstitial();
    w.run_for(0.5);
    ASSERT_TRUE(w.sim->current_full_screen().has_value());
    EXPECT_EQ(w.sim->current_full_screen()->format, AdFormat::interstitial);
    EXPECT_TRUE(w.runtime->paused());
    EXPECT_TRUE(w.ads().isAdAlreadyShowing);
    EXPECT_TRUE(w.ads().wentToBackground);

    ASSERT_TRUE(w.sim->close_current());
    w.run_for(3);
    EXPECT_FALSE(w.runtime->paused());
    EXPECT_FALSE(w.ads().isAdAlreadyShowing);
    EXPECT_FALSE(w.ads().wentToBackground);
    // An app open ad was loaded and the game did come back from the background, so the zero shows
    // that closing an interstitial does not count as a return by the player.
    EXPECT_EQ(w.count("app_open.show"), 0);
    // The closed slot and then the whole stock are asked for again.
    EXPECT_GE(w.count("interstitial.load"), 10);
}

TEST(AdsWithSim, AWatchedVideoPaysOnceAndAClosedOneNothing) {
    WithSim w([](AdsManager&) {});
    w.store.set("coins", 300);
    mainmanu_shared::reward_coins_count = 2;
    w.run_for(7);
    ASSERT_TRUE(w.ads().CheckIfAdmobRewardedVideoIsReady());
    w.ads().ShowAdmobRewardedVideoAd();
    w.run_for(0.2);
    ASSERT_TRUE(w.sim->watch_current());
    w.run_for(0.2);
    // 300 coins plus 200 for the video.
    EXPECT_EQ(w.store.get("coins"), 500);

    w.run_for(1.5);  // the reload after the close
    ASSERT_TRUE(w.ads().CheckIfAdmobRewardedVideoIsReady());
    w.ads().ShowAdmobRewardedVideoAd();
    w.run_for(0.2);
    ASSERT_TRUE(w.sim->close_current());
    w.run_for(0.2);
    EXPECT_EQ(w.store.get("coins"), 500);
}

TEST(AdsWithSim, TheAppOpenAdHidesTheBannersAndBringsThemBack) {
    WithSim w([](AdsManager& m) { m.showAppOpenAd = true; });
    w.ads().showAdmobAdpativeBannerTop();
    w.run_for(2);
    ASSERT_EQ(w.sim->visible_banners().size(), 1u);
    // The player's own trip to the background, stepped by hand because run_for would resume at
    // once with no ad on screen.
    w.runtime->set_paused(true);
    w.runtime->frame(1.0 / 60);
    w.runtime->set_paused(false);
    w.run_for(0.3);
    ASSERT_TRUE(w.sim->current_full_screen().has_value());
    EXPECT_EQ(w.sim->current_full_screen()->format, AdFormat::app_open);
    EXPECT_TRUE(w.sim->visible_banners().empty());
    ASSERT_TRUE(w.sim->close_current());
    w.run_for(0.3);
    EXPECT_EQ(w.sim->visible_banners().size(), 1u);
    EXPECT_FALSE(w.ads().isShowingAppOpenAd);
}

TEST(AdsWithSim, EventsStillQueuedWhenTheServiceIsGoneReachNothing) {
    WithSim w([](AdsManager& m) {
        m.ShowTestAds = true;
        m.showAppOpenAd = true;
    });
    w.ads().showAdmobAdpativeBannerTop();
    w.run_for(0.6);  // initialized; loads in flight
    // Without events in flight the rest of the test would prove nothing.
    ASSERT_GT(w.sim->pending_events(), 0u);
    w.admanager->destroy();
    w.run_for(4);
    EXPECT_EQ(AdsManager::instance, nullptr);
    // The queue has drained, so the late answers were delivered after the manager had gone rather
    // than left waiting.
    EXPECT_EQ(w.sim->pending_events(), 0u);
    EXPECT_TRUE(w.sim->visible_banners().empty());
    EXPECT_TRUE(w.runtime->device().error_log().empty());
}

}  // namespace
}  // namespace cb::test
