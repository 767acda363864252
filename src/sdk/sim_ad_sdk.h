// The simulated mobile ad network behind cb::AdSdk, for desktop and headless runs.
//
// Timing runs on the engine's real clock (Time::real_time), so ads keep loading while a level
// is paused and a headless run is as deterministic as its clock. There are no threads: every
// callback (initialize's done, a banner's on_loaded / on_load_failed, a full-screen load's
// LoadCallback, on_impression, a reward's earned, on_closed, on_failed_to_show) is queued and
// run by update(), which the app calls in step 1 of every frame. None runs inside the call
// that caused it. Callbacks may call back into the SDK (load again, show another ad); what
// they post is delivered on a later update().
//
// Banners: a loaded banner is on screen unless hidden; hide/show toggle it without a new load;
// a failed load leaves it without an ad; a new load replaces one still in flight. Destroying
// (or deleting) a view takes it off screen and drops its pending events.
//
// Full-screen ads: one may be on screen at a time. show() puts it there at once and queues
// on_impression; the player (a script, the desktop overlay) ends it with watch_current()
// (earned, then on_closed) or close_current() (on_closed only). A shown ad is used up. A
// destroyed ad says nothing more and, if on screen, leaves it.
//
// Unit ids are opaque: any non-empty id fills (production ids too); an empty id is an
// invalid request. Requests are personalised unless the consent function says otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_sdk.h"
#include "platform/time.h"
#include "sdk/sim_ad_settings.h"

namespace cb {

namespace detail {
class SimAdCore;
}

struct BannerDp {
    int width = 0;
    int height = 0;
};

// Anchored adaptive height for a banner `width` dp wide: 50 below 400 dp (phones), otherwise
// 15 % of the width, rounded, kept within 50..90 (so 90 from 600 dp on, tablets).
int anchored_adaptive_height(int width);

// The size in dp a banner of `size` takes on a screen `screen_width` dp wide. Standard and
// medium-rectangle sizes are used as given; adaptive takes the width asked for (kFullWidth:
// the screen's) and the anchored adaptive height; smart is the screen's width by 50, or 90 on
// screens of 728 dp and wider. None when the size cannot be shown (a non-positive dimension).
std::optional<BannerDp> resolve_banner_size(const AdSize& size, int screen_width);

// One call on the SDK, or one event it delivered, for scripts, tests and the trace.
// Calls: "initialize", "banner.create", "banner.load", "banner.show", "banner.hide",
// "banner.destroy", "<format>.load", "<format>.show", "<format>.destroy", and the player's
// "<format>.watch" / "<format>.close". Events, recorded when delivered: "initialized",
// "banner.loaded", "banner.load_failed", "<format>.loaded", "<format>.load_failed",
// "<format>.impression", "<format>.earned", "<format>.closed", "<format>.show_failed".
// <format> is to_string(AdFormat): interstitial, rewarded, rewarded_interstitial, app_open.
struct SimAdRecord {
    double time = 0;  // real seconds
    std::string operation;
    std::string unit;
    // Banners: "<kind> <w>x<h> <position>" (e.g. "adaptive 360x50 top"); failures: the error
    // message; the auto-closed watch: "auto".
    std::string detail;
    bool personalised = true;
};

struct SimBannerOnScreen {
    std::string unit;
    int width = 0;  // dp
    int height = 0;
    AdPosition position = AdPosition::top;
    bool personalised = true;
};

struct SimFullScreenOnScreen {
    AdFormat format = AdFormat::interstitial;
    std::string unit;
    double seconds_shown = 0;  // real seconds
    bool rewarded = false;     // watching it to the end pays a reward
    bool personalised = true;
};

class SimAdSdk final : public AdSdk {
  public:
    // `settings` is read live and must outlive the SDK. `personalised` is asked at every
    // request; unset means personalised.
    SimAdSdk(const Time& time, SimAdSettings& settings, std::function<bool()> personalised = {});
    ~SimAdSdk() override;
    SimAdSdk(const SimAdSdk&) = delete;
    SimAdSdk& operator=(const SimAdSdk&) = delete;

    void initialize(std::function<void()> done) override;
    std::unique_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                              AdPosition position) override;
    void load_interstitial(const std::string& unit, const AdRequest& request,
                           LoadCallback<InterstitialAd> done) override;
    void load_rewarded(const std::string& unit, const AdRequest& request,
                       LoadCallback<RewardedAd> done) override;
    void load_rewarded_interstitial(const std::string& unit, const AdRequest& request,
                                    LoadCallback<RewardedInterstitialAd> done) override;
    void load_app_open(const std::string& unit, const AdRequest& request,
                       LoadCallback<AppOpenAd> done) override;
    // "sim-test/<format>", e.g. "sim-test/banner", "sim-test/rewarded_interstitial".
    std::string test_unit(AdFormat format) const override;

    // Step 1 of the frame: closes an ad whose auto-close time has come, then delivers every
    // queued event that is due.
    void update();

    // The player's side of the full-screen ad on screen. Both return false when none is.
    bool watch_current();  // watched to the end: earned (rewarded formats), then on_closed
    bool close_current();  // closed early: on_closed, no reward

    // What is on screen, for the desktop front-end and scripts. Banners in creation order.
    std::vector<SimBannerOnScreen> visible_banners() const;
    std::optional<SimFullScreenOnScreen> current_full_screen() const;

    // Full-screen ads destroyed while on screen: a fault of the game (the player still sees
    // an ad that no callback will ever close), which the soak tests check never happens.
    int destroyed_on_screen() const;

    const std::vector<SimAdRecord>& records() const;
    void clear_records();
    // Called with every record as it is made (the trace).
    void set_listener(std::function<void(const SimAdRecord&)> listener);
    std::size_t pending_events() const;

  private:
    std::shared_ptr<detail::SimAdCore> core_;
};

}  // namespace cb
