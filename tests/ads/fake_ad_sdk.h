// A scripted ad SDK for the advertising service's tests. It records every call and answers
// only when the test says so; like the real SDK, each answer and event is queued and
// delivered by pump() in step 1 of the next frame, never inside the call that caused it.
//
// Banner views belong to the service. When the service frees a view, its record keeps the
// view's callbacks, so a test can still deliver a late event for it, as a sloppy SDK might.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_sdk.h"

namespace cb::test {

class FakeAdSdk;

struct BannerRecord {
    std::string unit;
    AdSize size;
    AdPosition position{};
    int loads = 0;
    int shows = 0;
    int hides = 0;
    int last_hide = 0;  // when it was last hidden, counted over every fake banner
    bool destroyed = false;
    bool freed = false;
    BannerView* view = nullptr;  // while the service still owns it
    std::function<void()> late_loaded;
    std::function<void(const AdError&)> late_failed;
};

class FakeBanner final : public BannerView {
  public:
    explicit FakeBanner(std::shared_ptr<BannerRecord> rec) : rec_(std::move(rec)) {
        rec_->view = this;
    }
    ~FakeBanner() override {
        rec_->late_loaded = on_loaded;
        rec_->late_failed = on_load_failed;
        rec_->view = nullptr;
        rec_->freed = true;
    }
    void load(const AdRequest&) override { ++rec_->loads; }
    void show() override { ++rec_->shows; }
    void hide() override {
        ++rec_->hides;
        rec_->last_hide = ++hide_clock_;
    }
    void destroy() override { rec_->destroyed = true; }

  private:
    static inline int hide_clock_ = 0;
    std::shared_ptr<BannerRecord> rec_;
};

// One fake for every full-screen format; `Base` fixes which. Each `show` overrides in the
// formats that declare it and not in the others, so it cannot be marked `override` here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
template <class Base>
class FakeAd final : public Base {
  public:
    FakeAd(FakeAdSdk& sdk, std::string ad_unit) : sdk_(sdk), unit(std::move(ad_unit)) {}

    bool can_show() const override { return showable && !destroyed; }
    void destroy() override { destroyed = true; }
    void show() { ++shows; }
    void show(std::function<void(const Reward&)> on_earned) {
        ++shows;
        earned = std::move(on_earned);
    }

    // Events, delivered on the next pump.
    void impression();
    void close();
    void fail_show();
    void earn();

    FakeAdSdk& sdk_;
    std::string unit;
    bool showable = true;
    bool destroyed = false;
    int shows = 0;
    std::function<void(const Reward&)> earned;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using FakeInterstitial = FakeAd<InterstitialAd>;
using FakeRewarded = FakeAd<RewardedAd>;
using FakeRewardedInterstitial = FakeAd<RewardedInterstitialAd>;
using FakeAppOpen = FakeAd<AppOpenAd>;

template <class Ad>
struct LoadRecord {
    std::string unit;
    LoadCallback<Ad> done;
    bool answered = false;
};

class FakeAdSdk final : public AdSdk {
  public:
    // AdSdk
    void initialize(std::function<void()> done) override {
        ++initialize_calls;
        init_waiting.push_back(std::move(done));
    }
    std::unique_ptr<BannerView> create_banner(const std::string& unit, AdSize size,
                                              AdPosition position) override {
        auto rec = std::make_shared<BannerRecord>();
        rec->unit = unit;
        rec->size = size;
        rec->position = position;
        banners.push_back(rec);
        return std::make_unique<FakeBanner>(rec);
    }
    void load_interstitial(const std::string& unit, const AdRequest&,
                           LoadCallback<InterstitialAd> done) override {
        interstitial_loads.push_back({unit, std::move(done)});
    }
    void load_rewarded(const std::string& unit, const AdRequest&,
                       LoadCallback<RewardedAd> done) override {
        rewarded_loads.push_back({unit, std::move(done)});
    }
    void load_rewarded_interstitial(const std::string& unit, const AdRequest&,
                                    LoadCallback<RewardedInterstitialAd> done) override {
        rewarded_interstitial_loads.push_back({unit, std::move(done)});
    }
    void load_app_open(const std::string& unit, const AdRequest&,
                       LoadCallback<AppOpenAd> done) override {
        app_open_loads.push_back({unit, std::move(done)});
    }
    std::string test_unit(AdFormat format) const override {
        switch (format) {
            case AdFormat::banner:
                return "test/banner";
            case AdFormat::interstitial:
                return "test/interstitial";
            case AdFormat::rewarded:
                return "test/rewarded";
            case AdFormat::rewarded_interstitial:
                return "test/rewarded_interstitial";
            case AdFormat::app_open:
                return "test/app_open";
        }
        return "test/unknown";
    }

    // Step 1 of a frame: deliver what was answered since the last one.
    void pump() {
        std::deque<std::function<void()>> due;
        due.swap(queue_);
        for (auto& f : due) f();
    }
    void post(std::function<void()> f) { queue_.push_back(std::move(f)); }

    // Test controls.
    void finish_init() {
        for (auto& d : init_waiting) post(d);
        init_waiting.clear();
    }
    void banner_loaded(std::size_t i) {
        auto& r = *banners.at(i);
        auto cb = r.view ? r.view->on_loaded : r.late_loaded;
        post([cb] {
            if (cb) cb();
        });
    }
    void banner_failed(std::size_t i) {
        auto& r = *banners.at(i);
        auto cb = r.view ? r.view->on_load_failed : r.late_failed;
        post([cb] {
            if (cb) cb(AdError{3, "no fill"});
        });
    }
    // Answers load i of a format with a fresh ad (returned for the test to drive).
    template <class Ad>
    std::shared_ptr<FakeAd<Ad>> fill(std::vector<LoadRecord<Ad>>& loads, std::size_t i) {
        auto& l = loads.at(i);
        l.answered = true;
        auto ad = std::make_shared<FakeAd<Ad>>(*this, l.unit);
        post([done = l.done, ad] { done(ad, std::nullopt); });
        return ad;
    }
    template <class Ad>
    void fail(std::vector<LoadRecord<Ad>>& loads, std::size_t i) {
        auto& l = loads.at(i);
        l.answered = true;
        post([done = l.done] { done(nullptr, AdError{3, "no fill"}); });
    }
    // The loads of a format not answered yet, oldest first.
    template <class Ad>
    static std::vector<std::size_t> pending(const std::vector<LoadRecord<Ad>>& loads) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < loads.size(); ++i)
            if (!loads[i].answered) out.push_back(i);
        return out;
    }

    std::vector<std::function<void()>> init_waiting;
    int initialize_calls = 0;
    std::vector<std::shared_ptr<BannerRecord>> banners;
    std::vector<LoadRecord<InterstitialAd>> interstitial_loads;
    std::vector<LoadRecord<RewardedAd>> rewarded_loads;
    std::vector<LoadRecord<RewardedInterstitialAd>> rewarded_interstitial_loads;
    std::vector<LoadRecord<AppOpenAd>> app_open_loads;

    std::size_t requests() const {
        return banners.size() + interstitial_loads.size() + rewarded_loads.size() +
               rewarded_interstitial_loads.size() + app_open_loads.size();
    }

  private:
    std::deque<std::function<void()>> queue_;
};

template <class Base>
void FakeAd<Base>::impression() {
    sdk_.post([cb = this->on_impression] {
        if (cb) cb();
    });
}
template <class Base>
void FakeAd<Base>::close() {
    sdk_.post([cb = this->on_closed] {
        if (cb) cb();
    });
}
template <class Base>
void FakeAd<Base>::fail_show() {
    sdk_.post([cb = this->on_failed_to_show] {
        if (cb) cb(AdError{1, "failed to show"});
    });
}
template <class Base>
void FakeAd<Base>::earn() {
    sdk_.post([cb = earned] {
        if (cb) cb(Reward{});
    });
}

}  // namespace cb::test
