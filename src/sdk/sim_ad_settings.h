// How the simulated ad network behaves. The app owns one of these and hands it to SimAdSdk by
// reference; scripts and the desktop front-end change it at run time. A load is decided when it
// is requested (fill, network, forced error, latency), so a change affects the next request,
// not one already in flight.
#pragma once

#include <array>
#include <optional>

#include "platform/ad_sdk.h"

namespace cb {

// Error codes the simulated network reports, numbered like the mobile ad SDKs' own.
namespace sim_ad_error {
inline constexpr int kInternal = 0;
inline constexpr int kInvalidRequest = 1;
inline constexpr int kNetwork = 2;
inline constexpr int kNoFill = 3;
// Show failures.
inline constexpr int kAlreadyShown = 10;
inline constexpr int kExpired = 11;
inline constexpr int kAnotherAdShowing = 12;
inline constexpr int kShowFailed = 13;
}  // namespace sim_ad_error

struct SimAdSettings {
    // Every request is answered with an ad; off: every load fails with no fill.
    bool fill = true;
    // Real seconds from a load request to its answer.
    double latency = 1.0;
    // Real seconds from initialize() to its completion.
    double init_latency = 0.5;
    // Off: loads fail with a network error (after the latency, as a timed-out request would).
    bool network_reachable = true;
    // A load of that format fails with this error instead (index: AdFormat).
    std::array<std::optional<AdError>, 5> forced_error{};
    // A loaded full-screen ad can be shown for this many real seconds; then can_show() is false.
    double expiry = 3600;
    // The next show() of a full-screen ad fails with on_failed_to_show; the flag clears itself.
    bool fail_show = false;
    // Screen width in dp, for full-width adaptive and smart banners.
    int screen_width_dp = 360;
    // A full-screen ad closes by itself, watched to the reward, after this many real seconds on
    // screen. None: it stays until watch_current() or close_current().
    std::optional<double> auto_close;
    // What a rewarded ad watched to the end pays.
    Reward reward{};

    std::optional<AdError>& forced_error_for(AdFormat f) {
        return forced_error[static_cast<std::size_t>(f)];
    }
    const std::optional<AdError>& forced_error_for(AdFormat f) const {
        return forced_error[static_cast<std::size_t>(f)];
    }
};

}  // namespace cb
