/*
 * Simulates an advertising SDK: calls log a record and settle their outcome at once, and the
 * answers come later from a queue that update delivers. One shared core holds the clock, settings,
 * queue, records, live banners and the single full-screen ad on screen; banners and full-screen
 * ads keep weak pointers to it, so they may outlive the SDK object and then have no further
 * effect. A full-screen ad goes from load to show to an end by watching, closing or the auto-close
 * timer, and its callbacks need update to be called regularly.
 */
#include "sdk/sim_ad_sdk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "sdk/event_queue.h"

namespace cb {

// Fifteen percent of the width, held to 50..90: a width of 500 gives 75, and 728 gives 109, cut to
// 90. Widths below 400 get 50 straight away.
int anchored_adaptive_height(int width) {
    if (width < 400) return 50;
    const int h = static_cast<int>(std::lround(width * 0.15));
    return std::clamp(h, 50, 90);
}

// Gives the size in dp, or nothing when either side is not positive, which a load later reports as
// an invalid request. A full-width adaptive banner on a 411 dp screen becomes 411 x 62.
std::optional<BannerDp> resolve_banner_size(const AdSize& size, int screen_width) {
    BannerDp dp;
    switch (size.kind) {
        case AdSize::Kind::standard:
        case AdSize::Kind::medium_rectangle:
            dp = {size.width, size.height};
            break;
        case AdSize::Kind::adaptive:
            dp.width = size.width == AdSize::kFullWidth ? screen_width : size.width;
            dp.height = anchored_adaptive_height(dp.width);
            break;
        case AdSize::Kind::smart:
            dp = {screen_width, screen_width >= 728 ? 90 : 50};
            break;
    }
    if (dp.width <= 0 || dp.height <= 0) return std::nullopt;
    return dp;
}

namespace {

const char* kind_name(AdSize::Kind k) {
    switch (k) {
        case AdSize::Kind::standard:
            return "banner";
        case AdSize::Kind::medium_rectangle:
            return "medium_rectangle";
        case AdSize::Kind::adaptive:
            return "adaptive";
        case AdSize::Kind::smart:
            return "smart";
    }
    return "unknown";
}

std::string op(AdFormat f, const char* what) {
    return std::string(to_string(f)) + "." + what;
}

// What a loaded full-screen ad knows about itself; shared by the ad and the queued events
// that concern it.
struct FullScreenState {
    AdFormat format = AdFormat::interstitial;
    std::string unit;
    bool personalised = true;
    // Set when the load is delivered, not when it is requested; the expiry counts from here.
    double loaded_at = 0;
    // Set by the first show that succeeds and never cleared, so an ad plays once.
    bool used = false;
    bool destroyed = false;
};

}  // namespace

namespace detail {

class SimBanner;

// State and rules shared by the SDK object and its ads. Events in the queue capture this core by
// raw pointer: the queue is a member, so they go when the core goes, and a shared pointer in them
// would keep the core alive in a cycle.
class SimAdCore : public std::enable_shared_from_this<SimAdCore> {
  public:
    // The clock and the settings are held by reference and must outlive the core; a change to a
    // setting counts from the next call that reads it.
    SimAdCore(const Time& t, SimAdSettings& s, std::function<bool()> p)
        : time(t), settings(s), personalised_fn(std::move(p)) {}

    double now() const { return time.real_time(); }
    double latency() const { return std::max(0.0, settings.latency); }
    bool personalised() const { return !personalised_fn || personalised_fn(); }

    void record(std::string operation, std::string unit, std::string detail, bool pers) {
        records.push_back({now(), std::move(operation), std::move(unit), std::move(detail), pers});
        // The listener runs inside the recording call, and its reference points into the vector,
        // so it holds only until records changes.
        if (listener) listener(records.back());
    }

    // Decided when the request is made; the answer arrives after the latency.
    std::optional<AdError> load_outcome(AdFormat f, const std::string& unit) const {
        // The first match wins: with no network, a forced error for the format is not seen, and a
        // forced error hides the fill setting.
        if (unit.empty()) return AdError{sim_ad_error::kInvalidRequest, "Ad unit id is empty"};
        if (!settings.network_reachable)
            return AdError{sim_ad_error::kNetwork, "Network error: no connection"};
        if (const auto& forced = settings.forced_error_for(f)) return *forced;
        if (!settings.fill) return AdError{sim_ad_error::kNoFill, "No fill"};
        return std::nullopt;
    }

    bool can_show(const FullScreenState& s) const {
        // Another ad on screen is not checked here, so an ad that can show may still be refused by
        // show_full_screen.
        return !s.destroyed && !s.used && now() - s.loaded_at < settings.expiry;
    }

    template <class Ad, class Impl>
    void load_full_screen(AdFormat f, const std::string& unit, LoadCallback<Ad> done) {
        const bool pers = personalised();
        record(op(f, "load"), unit, "", pers);
        std::optional<AdError> error = load_outcome(f, unit);
        std::shared_ptr<Impl> ad;
        // The ad is built now, but only the queued event owns it until the callback receives it;
        // on an error it stays null.
        if (!error) ad = std::make_shared<Impl>(weak_from_this(), f, unit, pers);
        queue.post(now() + latency(), [this, f, unit, pers, ad, error, done = std::move(done)] {
            record(op(f, error ? "load_failed" : "loaded"), unit, error ? error->message : "",
                   pers);
            if (ad) ad->state()->loaded_at = now();
            if (done) done(ad, error);
        });
    }

    void show_full_screen(const std::shared_ptr<FullScreenAd>& ad,
                          const std::shared_ptr<FullScreenState>& s,
                          std::function<void(const Reward&)> earned) {
        record(op(s->format, "show"), s->unit, "", s->personalised);
        if (s->destroyed) return;
        std::optional<AdError> fail;
        // The order picks the error: showing the ad that is already on screen reports it as
        // already shown, not as another ad showing.
        if (s->used) {
            fail = AdError{sim_ad_error::kAlreadyShown, "The ad has already been shown"};
        } else if (now() - s->loaded_at >= settings.expiry) {
            fail = AdError{sim_ad_error::kExpired, "The ad has expired"};
        } else if (current) {
            fail = AdError{sim_ad_error::kAnotherAdShowing, "Another full-screen ad is on screen"};
        } else if (settings.fail_show) {
            // One-shot: cleared when used, and only reached when nothing else refuses the show.
            settings.fail_show = false;
            fail = AdError{sim_ad_error::kShowFailed, "The ad failed to show"};
        }
        if (fail) {
            // A refusal leaves used unset, so an ad turned down because another was showing can be
            // tried again later. The event holds the ad so that its callback still exists when it
            // runs.
            queue.post(now(), [this, ad, s, error = *fail] {
                if (s->destroyed) return;
                record(op(s->format, "show_failed"), s->unit, error.message, s->personalised);
                if (ad->on_failed_to_show) ad->on_failed_to_show(error);
            });
            return;
        }
        s->used = true;
        current = Showing{ad, s, std::move(earned), now()};
        queue.post(now(), [this, ad, s] {
            if (s->destroyed) return;
            record(op(s->format, "impression"), s->unit, "", s->personalised);
            if (ad->on_impression) ad->on_impression();
        });
    }

    bool finish_current(bool watched, const char* detail) {
        if (!current) return false;
        // Taken off the screen before anything is recorded or queued, so a listener or callback
        // that looks finds the screen free and may show the next ad.
        Showing shown = std::move(*current);
        current.reset();
        const auto& s = shown.state;
        record(op(s->format, watched ? "watch" : "close"), s->unit, detail, s->personalised);
        // Queued ahead of the closing event, so the reward arrives before on_closed. Closing
        // without watching drops the earned callback, and the reward's value is the one set at
        // this moment.
        if (watched && shown.earned) {
            queue.post(now(),
                       [this, s, earned = std::move(shown.earned), reward = settings.reward] {
                           if (s->destroyed) return;
                           record(op(s->format, "earned"), s->unit, "", s->personalised);
                           earned(reward);
                       });
        }
        queue.post(now(), [this, ad = std::move(shown.ad), s] {
            if (s->destroyed) return;
            record(op(s->format, "closed"), s->unit, "", s->personalised);
            if (ad->on_closed) ad->on_closed();
        });
        return true;
    }

    void destroy_full_screen(const std::shared_ptr<FullScreenState>& s) {
        record(op(s->format, "destroy"), s->unit, "", s->personalised);
        s->destroyed = true;
        // An ad destroyed while on screen leaves it without a closed event; the counter keeps
        // these cases.
        if (current && current->state == s) {
            current.reset();
            ++destroyed_on_screen;
        }
    }

    const Time& time;
    SimAdSettings& settings;
    std::function<bool()> personalised_fn;
    EventQueue queue;
    std::vector<SimAdRecord> records;
    std::function<void(const SimAdRecord&)> listener;
    int destroyed_on_screen = 0;

    // Live banner views by id; a view removes itself when deleted, so queued events look
    // their target up here instead of holding a pointer.
    std::map<std::uint64_t, SimBanner*> banners;
    // Ids are not reused, so a late event for a deleted view cannot reach a newer one.
    std::uint64_t next_banner_id = 1;

    struct Showing {
        // Keeps the ad alive while it is on screen, even if the caller lets go of it.
        std::shared_ptr<FullScreenAd> ad;
        std::shared_ptr<FullScreenState> state;
        std::function<void(const Reward&)> earned;
        double shown_at = 0;
    };
    std::optional<Showing> current;
};

// A banner view, registered in the core by id for as long as it exists. It appears once a load
// succeeds unless it is hidden, and its answers travel through the queue to loaded.
class SimBanner final : public BannerView {
  public:
    // The size is resolved once here from the screen width of the moment, so a later change of
    // width does not resize this banner.
    SimBanner(const std::shared_ptr<SimAdCore>& core, std::string unit, AdSize size,
              AdPosition position)
        : core_(core),
          id_(core->next_banner_id++),
          unit_(std::move(unit)),
          size_(size),
          position_(position),
          dp_(resolve_banner_size(size, core->settings.screen_width_dp)) {
        core->banners.emplace(id_, this);
        core->record("banner.create", unit_, detail(), core->personalised());
    }

    ~SimBanner() override {
        if (auto core = core_.lock()) core->banners.erase(id_);
    }

    void load(const AdRequest&) override {
        auto core = core_.lock();
        if (!core) return;
        const bool pers = core->personalised();
        core->record("banner.load", unit_, detail(), pers);
        if (destroyed_) return;
        std::optional<AdError> error = core->load_outcome(AdFormat::banner, unit_);
        if (!error && !dp_) error = AdError{sim_ad_error::kInvalidRequest, "Invalid ad size"};
        // Numbers each request so that only the newest answer counts: after two quick loads
        // load_gen_ is 2, and the answer carrying 1 is ignored.
        const std::uint64_t gen = ++load_gen_;
        detail::SimAdCore* c = core.get();
        const std::uint64_t id = id_;
        core->queue.post(core->now() + core->latency(), [c, id, gen, pers, error] {
            auto it = c->banners.find(id);
            if (it == c->banners.end()) return;
            it->second->loaded(gen, pers, error);
        });
    }

    void show() override { set_hidden(false, "banner.show"); }
    void hide() override { set_hidden(true, "banner.hide"); }

    // The view stays registered until it is deleted; later calls to it are recorded but change
    // nothing and get no answer.
    void destroy() override {
        auto core = core_.lock();
        if (!core) return;
        core->record("banner.destroy", unit_, detail(), personalised_);
        destroyed_ = true;
        loaded_ = false;
    }

    // hidden_ starts false, so a loaded banner shows without a call to show; a hide before the
    // load keeps it off.
    bool on_screen() const { return loaded_ && !hidden_ && !destroyed_; }
    SimBannerOnScreen on_screen_info() const {
        return {unit_, dp_ ? dp_->width : 0, dp_ ? dp_->height : 0, position_, personalised_};
    }

  private:
    void loaded(std::uint64_t gen, bool pers, const std::optional<AdError>& error) {
        if (destroyed_ || gen != load_gen_) return;
        auto core = core_.lock();
        if (!core) return;
        // A failed reload also takes down the banner that was showing.
        loaded_ = !error;
        personalised_ = pers;
        core->record(error ? "banner.load_failed" : "banner.loaded", unit_,
                     error ? error->message : detail(), pers);
        // The handler may delete this view: nothing may touch it afterwards.
        if (error) {
            if (on_load_failed) on_load_failed(*error);
        } else if (on_loaded) {
            on_loaded();
        }
    }

    void set_hidden(bool hidden, const char* operation) {
        auto core = core_.lock();
        if (!core) return;
        core->record(operation, unit_, detail(), personalised_);
        if (!destroyed_) hidden_ = hidden;
    }

    std::string detail() const {
        std::string size = dp_ ? std::to_string(dp_->width) + "x" + std::to_string(dp_->height)
                               : std::string("invalid");
        return std::string(kind_name(size_.kind)) + " " + size + " " + to_string(position_);
    }

    std::weak_ptr<detail::SimAdCore> core_;
    std::uint64_t id_;
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    std::optional<BannerDp> dp_;
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    bool personalised_ = true;
    std::uint64_t load_gen_ = 0;
};

}  // namespace detail

namespace {

// The four full-screen formats differ only in how show is called; the rest is here. The state is
// its own shared object because the core knows a showing ad only by its public base and still
// needs the flags.
template <class Base>
class SimFullScreen : public Base, public std::enable_shared_from_this<SimFullScreen<Base>> {
  public:
    SimFullScreen(std::weak_ptr<detail::SimAdCore> core, AdFormat format, std::string unit,
                  bool personalised)
        : core_(std::move(core)), state_(std::make_shared<FullScreenState>()) {
        state_->format = format;
        state_->unit = std::move(unit);
        state_->personalised = personalised;
    }

    bool can_show() const override {
        auto core = core_.lock();
        return core && core->can_show(*state_);
    }

    void destroy() override {
        if (auto core = core_.lock()) {
            core->destroy_full_screen(state_);
        } else {
            state_->destroyed = true;
        }
    }

    const std::shared_ptr<FullScreenState>& state() const { return state_; }

  protected:
    void present(std::function<void(const Reward&)>&& earned) {
        auto core = core_.lock();
        if (!core) return;
        core->show_full_screen(this->shared_from_this(), state_, std::move(earned));
    }

  private:
    std::weak_ptr<detail::SimAdCore> core_;
    std::shared_ptr<FullScreenState> state_;
};

class SimInterstitial final : public SimFullScreen<InterstitialAd> {
  public:
    using SimFullScreen::SimFullScreen;
    void show() override { present(nullptr); }
};

class SimRewarded final : public SimFullScreen<RewardedAd> {
  public:
    using SimFullScreen::SimFullScreen;
    void show(std::function<void(const Reward&)> earned) override { present(std::move(earned)); }
};

class SimRewardedInterstitial final : public SimFullScreen<RewardedInterstitialAd> {
  public:
    using SimFullScreen::SimFullScreen;
    void show(std::function<void(const Reward&)> earned) override { present(std::move(earned)); }
};

class SimAppOpen final : public SimFullScreen<AppOpenAd> {
  public:
    using SimFullScreen::SimFullScreen;
    void show() override { present(nullptr); }
};

}  // namespace

SimAdSdk::SimAdSdk(const Time& time, SimAdSettings& settings, std::function<bool()> personalised)
    : core_(std::make_shared<detail::SimAdCore>(time, settings, std::move(personalised))) {}

SimAdSdk::~SimAdSdk() = default;

void SimAdSdk::initialize(std::function<void()> done) {
    core_->record("initialize", "", "", core_->personalised());
    auto* c = core_.get();
    c->queue.post(c->now() + std::max(0.0, c->settings.init_latency), [c, done = std::move(done)] {
        c->record("initialized", "", "", c->personalised());
        if (done) done();
    });
}

std::unique_ptr<BannerView> SimAdSdk::create_banner(const std::string& unit, AdSize size,
                                                    AdPosition position) {
    return std::make_unique<detail::SimBanner>(core_, unit, size, position);
}

// The request object is not read here or in the other loads: personalisation comes from the
// function given to the constructor.
void SimAdSdk::load_interstitial(const std::string& unit, const AdRequest&,
                                 LoadCallback<InterstitialAd> done) {
    core_->load_full_screen<InterstitialAd, SimInterstitial>(AdFormat::interstitial, unit,
                                                             std::move(done));
}

void SimAdSdk::load_rewarded(const std::string& unit, const AdRequest&,
                             LoadCallback<RewardedAd> done) {
    core_->load_full_screen<RewardedAd, SimRewarded>(AdFormat::rewarded, unit, std::move(done));
}

void SimAdSdk::load_rewarded_interstitial(const std::string& unit, const AdRequest&,
                                          LoadCallback<RewardedInterstitialAd> done) {
    core_->load_full_screen<RewardedInterstitialAd, SimRewardedInterstitial>(
        AdFormat::rewarded_interstitial, unit, std::move(done));
}

void SimAdSdk::load_app_open(const std::string& unit, const AdRequest&,
                             LoadCallback<AppOpenAd> done) {
    core_->load_full_screen<AppOpenAd, SimAppOpen>(AdFormat::app_open, unit, std::move(done));
}

std::string SimAdSdk::test_unit(AdFormat format) const {
    return std::string("sim-test/") + to_string(format);
}

void SimAdSdk::update() {
    auto& c = *core_;
    // The auto-close comes before the delivery, so its events run in this same update. It counts
    // as watched and earns the reward: with auto_close at 5, an ad shown at 12 ends in the first
    // update at 17 or later.
    if (c.current && c.settings.auto_close &&
        c.now() - c.current->shown_at >= *c.settings.auto_close) {
        c.finish_current(true, "auto");
    }
    c.queue.deliver(c.now());
}

bool SimAdSdk::watch_current() {
    return core_->finish_current(true, "");
}
bool SimAdSdk::close_current() {
    return core_->finish_current(false, "");
}

std::vector<SimBannerOnScreen> SimAdSdk::visible_banners() const {
    std::vector<SimBannerOnScreen> out;
    // Ids grow with creation, so the list runs from the oldest banner to the newest.
    for (const auto& [id, banner] : core_->banners) {
        if (banner->on_screen()) out.push_back(banner->on_screen_info());
    }
    return out;
}

std::optional<SimFullScreenOnScreen> SimAdSdk::current_full_screen() const {
    const auto& cur = core_->current;
    if (!cur) return std::nullopt;
    return SimFullScreenOnScreen{cur->state->format, cur->state->unit, core_->now() - cur->shown_at,
                                 cur->state->format == AdFormat::rewarded ||
                                     cur->state->format == AdFormat::rewarded_interstitial,
                                 cur->state->personalised};
}

int SimAdSdk::destroyed_on_screen() const {
    return core_->destroyed_on_screen;
}

const std::vector<SimAdRecord>& SimAdSdk::records() const {
    return core_->records;
}
// Only the log is emptied; queued events remain and can add records when they run.
void SimAdSdk::clear_records() {
    core_->records.clear();
}

void SimAdSdk::set_listener(std::function<void(const SimAdRecord&)> listener) {
    core_->listener = std::move(listener);
}

std::size_t SimAdSdk::pending_events() const {
    return core_->queue.size();
}

}  // namespace cb
