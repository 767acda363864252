// The advertising service: the one object through which the game shows banners,
// interstitials, rewarded ads and the app-open ad. Created when the start screen's play button
// shows its object, it keeps itself across scene loads; everyone reaches it as
// AdsManager::instance. Every operation is fire-and-forget; a watched rewarded video pays
// through the reward rule (200 coins, or a toll pass in r_count).
//
// Hooks:
// - awake: sets r_count to 1. A second service destroys its own object and does nothing else.
//   The first becomes `instance`, measures the device's memory, runs InitializeAdmob and keeps
//   its object across scene loads, so that object must be a root object of its scene. Show it
//   at run time (the start screen does) rather than have it active when its scene loads.
// - on_application_pause: marks the trip to the background; on return, 0.15 s of game time
//   later, DelayInAppOpen may show the app-open ad.
// - on_destroy (app end): clears `instance`, destroys the views and ads, and cuts every SDK
//   callback still in flight off from the service.
//
// The gate, ads_allowed(): nothing is initialized, requested or shown while the consent
// service says ads may not be requested, nor on a device below minRamSize when
// StopShowingAdsOnLowEndDevices is set. Operations that request or show test it first and do
// nothing (queries answer false); the hide operations and the SDK's event handlers do not.
// When consent arrives later, the consent gate's call of InitializeAdmob starts advertising.
//
// SDK callbacks arrive on the main thread in step 1 of a frame, possibly after the service
// is gone: each holds only a weak reference to the service and does nothing once it died.
// Timers (reload spacing, first loads after initialization, DelayInAppOpen) are game-time
// invokes on the service's object, so they wait while the game is paused.
//
// Scripts read the run-time fields: the banner slot flags (`bannerViewTopLoaded`,
// `bannerViewTopShowing`, ...), `minRamSize`, `deviceRam`, `bannerInc`, what each full-screen
// slot holds (`interstitialAd0Loaded` .. `interstitialAd4Loaded`,
// `rewardedInterstitialADLoaded`, `videoADLoaded`, `thisAppOpenAdLoaded`) and the flags
// `isAdAlreadyShowing`, `wentToBackground`, `isShowingAppOpenAd`. They are declared beside
// the settings for that; awake resets them, so a scene file cannot preset them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/banner_slots.h"
#include "ads/full_screen_slot.h"
#include "platform/ad_sdk.h"
#include "platform/behaviour.h"
#include "state/shared_state.h"

namespace cb {

class AdsManager : public Behaviour, public AdsManager_shared {
  public:
    static constexpr const char* kTypeName = "AdsManager";
    static constexpr int kInterstitialSlots = 5;
    // The single service; nullptr until it is created, then never replaced.
    static inline AdsManager* instance = nullptr;

    // Settings, set by the designer.
    bool showAppOpenAd = false;
    bool StopShowingAdsOnLowEndDevices = false;
    std::vector<std::string> admobBannerIds;        // taken in turn by every banner created
    std::vector<std::string> admobInterstitialIds;  // entry k feeds interstitial slot k
    std::string admobRewardedInterstitialID;
    std::string admobRewardedVideoID;
    std::string appOpenAdID;
    bool ShowTestAds = false;  // every request uses the network's test unit of its format

    // Run-time state, written only by the service.
    struct BannerSlotState {
        std::unique_ptr<BannerView> view;
        std::uint64_t view_id = 0;  // tells the slot's current view from replaced ones
        bool Loaded = false;        // the slot's last load succeeded
        bool Showing = false;       // the slot's banner should be on screen
    };
    int minRamSize = 0;               // MB
    float deviceRam = 0;              // MB
    int bannerInc = 0;                // next entry of admobBannerIds
    bool isAdAlreadyShowing = false;  // an interstitial or rewarded ad is on screen
    bool wentToBackground = false;    // the app went to the background, no full-screen close since
    bool isShowingAppOpenAd = false;

    void fields(FieldVisitor& v) override;
    void handlers(HandlerVisitor& h) override;

    void awake() override;
    void on_application_pause(bool paused) override;
    void on_destroy() override;

    // What the game calls.
    void InitializeAdmob();
    void showAdmobAdpativeBannerTop() { show_banner(BannerSlot::bannerViewFullAdaptiveTop); }
    void showAdMobRectangleBannerBottomLeft() {
        show_banner(BannerSlot::bannerViewRectangleBottomLeft);
    }
    void hideAllAdmobBanners();
    void showAdmobInterstitial();
    void ShowAdmobRewardedVideoAd();

    // Banner show operations for scene controls, one per slot.
    void showAdMobBannerTop() { show_banner(BannerSlot::bannerViewTop); }
    void showAdMobBannerBottom() { show_banner(BannerSlot::bannerViewBottom); }
    void showAdMobBannerTopLeft() { show_banner(BannerSlot::bannerViewTopLeft); }
    void showAdMobBannerTopRight() { show_banner(BannerSlot::bannerViewTopRight); }
    void showAdMobBannerBottomLeft() { show_banner(BannerSlot::bannerViewBottomLeft); }
    void showAdMobBannerBottomRight() { show_banner(BannerSlot::bannerViewBottomRight); }
    void showAdMobBannerCenter() { show_banner(BannerSlot::bannerViewCenter); }
    void showAdMobRectangleBannerTop() { show_banner(BannerSlot::bannerViewRectangleTop); }
    void showAdMobRectangleBannerBottom() { show_banner(BannerSlot::bannerViewRectangleBottom); }
    void showAdMobRectangleBannerTopLeft() { show_banner(BannerSlot::bannerViewRectangleTopLeft); }
    void showAdMobRectangleBannerTopRight() {
        show_banner(BannerSlot::bannerViewRectangleTopRight);
    }
    void showAdMobRectangleBannerBottomRight() {
        show_banner(BannerSlot::bannerViewRectangleBottomRight);
    }
    void showAdMobRectangleBannerCenter() { show_banner(BannerSlot::bannerViewRectangleCenter); }
    void showAdmobAdpativeBannerCenter() { show_banner(BannerSlot::bannerViewFullAdaptiveCentre); }
    void showAdmobAdpativeBannerBottom() { show_banner(BannerSlot::bannerViewFullAdaptiveBottom); }
    void showAdmobAdpativeBannerTopCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveTop);
    }
    void showAdmobAdpativeBannerTopLeftCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveTopLeft);
    }
    void showAdmobAdpativeBannerTopRightCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveTopRight);
    }
    void showAdmobAdpativeBannerBottomCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveBottom);
    }
    void showAdmobAdpativeBannerBottomLeftCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveBottomLeft);
    }
    void showAdmobAdpativeBannerBottomRightCustomWidth() {
        show_banner(BannerSlot::bannerViewCustomWidthAdaptiveBottomRight);
    }
    void showAdmobSmartBannerTop() { show_banner(BannerSlot::bannerViewSmartTop); }
    void showAdmobSmartBannerBottom() { show_banner(BannerSlot::bannerViewSmartBottom); }

    // Hide operations: the slots' views go off screen and stay loaded.
    void hideAdmobTopBanner() { hide_banners(HideGroup::top); }
    void hideAdmobBottomBanner() { hide_banners(HideGroup::bottom); }
    void hideAdmobTopLeftBanner() { hide_banners(HideGroup::top_left); }
    void hideAdmobTopRightBanner() { hide_banners(HideGroup::top_right); }
    void hideAdmobBottomLeftBanner() { hide_banners(HideGroup::bottom_left); }
    void hideAdmobBottomRightBanner() { hide_banners(HideGroup::bottom_right); }
    void hideAdmobCenterBanner() { hide_banners(HideGroup::centre); }

    // Full-screen operations for scene controls.
    bool checkIfAdmobRewardedInterstitialIsLoaded();
    void ShowAdmobRewardedInterstitial();
    void LoadAppOpenAd();
    void ShowAdmobAppOpenAd();
    bool CheckIfAdmobRewardVideoRewardInterIsLoaded();
    void ShowAdmobRewardVideoRewardInter();
    bool CheckIfAdmobRewardedVideoIsReady();

    // The gate in front of every request and show.
    bool ads_allowed() const;
    bool low_memory() const { return StopShowingAdsOnLowEndDevices && deviceRam < minRamSize; }

    const BannerSlotState& banner(BannerSlot s) const {
        return banners_[static_cast<std::size_t>(s)];
    }
    const FullScreenSlot<InterstitialAd>& interstitial(int k) const {
        return interstitialAd[static_cast<std::size_t>(k)];
    }
    const FullScreenSlot<RewardedInterstitialAd>& rewarded_interstitial() const {
        return rewardedInterstitialAD;
    }
    const FullScreenSlot<RewardedAd>& rewarded_video() const { return videoAD; }
    const FullScreenSlot<AppOpenAd>& app_open() const { return thisAppOpenAd; }

  private:
    // Counts a call from outside the service for scripts and the trace; calls the service
    // makes to itself (nested, or from its timers and SDK callbacks) are not counted.
    class Call {
      public:
        Call(AdsManager& m, const char* op);
        ~Call() { --m_.depth_; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

      private:
        AdsManager& m_;
    };

    // Wraps an SDK callback: `f(service, args...)` runs only while the service lives.
    template <class F>
    auto guard(F f) {
        return [life = std::weak_ptr<AdsManager*>(life_), f = std::move(f)](auto&&... args) {
            auto alive = life.lock();
            if (!alive || !*alive) return;
            AdsManager& m = **alive;
            Call internal(m, nullptr);
            f(m, std::forward<decltype(args)>(args)...);
        };
    }

    void reset_run_time_state();
    std::string unit_or_test(const std::string& unit, AdFormat format) const;
    void grant_reward();

    // Banners.
    void checkForAdIds();
    void OnInitializationComp();
    static AdRequest CreateAdRequest() { return AdRequest{}; }
    void show_banner(BannerSlot s);
    std::unique_ptr<BannerView> showAdmobBanner(BannerSlot s);
    void ListenToAdEvents(BannerView& view, BannerSlot s, std::uint64_t id);
    void changeBannerBools(BannerSlot s, std::uint64_t id, bool state);
    void hide_banners(HideGroup g);

    // Interstitial stock.
    void tryToLoadAllInterstitials();
    void loadAdMobInterstital0() { load_interstitial_slot(0); }
    void loadAdMobInterstital1() { load_interstitial_slot(1); }
    void loadAdMobInterstital2() { load_interstitial_slot(2); }
    void loadAdMobInterstital3() { load_interstitial_slot(3); }
    void loadAdMobInterstital4() { load_interstitial_slot(4); }
    void load_interstitial_slot(int k);
    void loadInterstitialAdCustom(int k, const std::string& unit);
    bool showAdmobInter(int k);

    // Rewarded formats and the app-open ad.
    void loadAdmobRewardedInterstitial();
    void LoadVideoAD();
    void HideBannersForAppOpenAd();
    void ShowBannersForAppOpenAd();
    void DelayInAppOpen();

    std::array<BannerSlotState, kBannerSlotCount> banners_;
    std::array<FullScreenSlot<InterstitialAd>, kInterstitialSlots> interstitialAd;
    FullScreenSlot<RewardedInterstitialAd> rewardedInterstitialAD;
    FullScreenSlot<RewardedAd> videoAD;
    FullScreenSlot<AppOpenAd> thisAppOpenAd;

    std::uint64_t next_view_id_ = 0;
    int depth_ = 0;
    // Callbacks hold a weak reference to this; on_destroy lets it go.
    std::shared_ptr<AdsManager*> life_ = std::make_shared<AdsManager*>(this);
};

}  // namespace cb
