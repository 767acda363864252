// The mobile advertising SDK, as the advertising service uses it. Every callback and event
// is delivered on the main thread, in step 1 of a frame, never during the call that caused it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cb {

enum class AdFormat { banner, interstitial, rewarded, rewarded_interstitial, app_open };
const char* to_string(AdFormat f);

enum class AdPosition { top, bottom, top_left, top_right, bottom_left, bottom_right, center };
const char* to_string(AdPosition p);

struct AdSize {
    enum class Kind { standard, medium_rectangle, adaptive, smart };
    Kind kind = Kind::standard;
    int width = 320;  // dp; for adaptive sizes the width asked for (kFullWidth: the screen's)
    int height = 50;
    static constexpr int kFullWidth = -1;

    static AdSize banner() { return {Kind::standard, 320, 50}; }
    static AdSize medium_rectangle() { return {Kind::medium_rectangle, 300, 250}; }
    // The anchored adaptive size for the current orientation; the SDK fixes the height.
    static AdSize anchored_adaptive(int width) { return {Kind::adaptive, width, 0}; }
    static AdSize smart() { return {Kind::smart, kFullWidth, 0}; }
};

struct AdError {
    int code = 0;
    std::string message;
};

// A plain request; the SDK marks it non-personalised when consent was declined.
struct AdRequest {};

struct Reward {
    std::string type = "coins";
    double amount = 1;
};

class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    // A loaded banner comes on screen by itself unless hidden.
    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_load_failed;
};

class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    virtual bool can_show() const = 0;
    virtual void destroy() = 0;
    std::function<void()> on_impression;
    std::function<void()> on_closed;
    std::function<void(const AdError&)> on_failed_to_show;
};

class InterstitialAd : public FullScreenAd {
  public:
    virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
  public:
    // `earned` runs when the user has watched far enough to earn the reward.
    virtual void show(std::function<void(const Reward&)> earned) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
  public:
    virtual void show(std::function<void(const Reward&)> earned) = 0;
};

class AppOpenAd : public FullScreenAd {
  public:
    virtual void show() = 0;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;

class AdSdk {
  public:
    virtual ~AdSdk() = default;
    virtual void initialize(std::function<void()> done) = 0;
    virtual std::unique_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                                      AdPosition position) = 0;
    virtual void load_interstitial(const std::string& unit, const AdRequest& request,
                                   LoadCallback<InterstitialAd> done) = 0;
    virtual void load_rewarded(const std::string& unit, const AdRequest& request,
                               LoadCallback<RewardedAd> done) = 0;
    virtual void load_rewarded_interstitial(const std::string& unit, const AdRequest& request,
                                            LoadCallback<RewardedInterstitialAd> done) = 0;
    virtual void load_app_open(const std::string& unit, const AdRequest& request,
                               LoadCallback<AppOpenAd> done) = 0;
    // The network's public test unit of a format.
    virtual std::string test_unit(AdFormat format) const = 0;
};

}  // namespace cb
