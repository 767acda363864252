/*
 * Drives the simulated ad SDK with a clock the tests move by hand: a test makes requests, edits
 * the settings, advances time and calls update(), then checks callbacks, visible banners and the
 * record trace. The fixture shares its clock and settings with the SDK, so a setting changed
 * halfway through a test steers the requests that follow. Callbacks are expected from update() and
 * not from the call that caused them, which is why checks often stand on both sides of an update.
 * Helpers load an ad of a given format and write its callbacks to one log, whose order is compared
 * as a whole. Tests without the fixture cover size resolution, consent, names and ads that outlive
 * the SDK.
 */
#include "sdk/sim_ad_sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/temp_dir.h"
#include "sdk/fake_time.h"
#include "sdk/sim_consent.h"

namespace cb {
namespace {

using test::FakeTime;

constexpr AdFormat kAllFormats[] = {AdFormat::banner, AdFormat::interstitial, AdFormat::rewarded,
                                    AdFormat::rewarded_interstitial, AdFormat::app_open};
// Leaves out banner, which full_screen() reports as a test failure.
constexpr AdFormat kFullScreenFormats[] = {AdFormat::interstitial, AdFormat::rewarded,
                                           AdFormat::rewarded_interstitial, AdFormat::app_open};

// The expected answer for both the `rewarded` flag of the ad on screen and the "earned" line in
// the log.
bool pays_reward(AdFormat f) {
    return f == AdFormat::rewarded || f == AdFormat::rewarded_interstitial;
}

// googletest builds a new fixture for each test, so clock, settings and log start fresh there.
// Loops inside one test share them and have to clear or reset what they compare.
class SimAdSdkTest : public ::testing::Test {
  protected:
    // `done` is kept apart from the outcome, so that a request still waiting can be told from one
    // that failed.
    struct LoadResult {
        bool done = false;
        bool got_ad = false;
        std::optional<AdError> error;
    };

    // A loaded full-screen ad of any format whose callbacks write to `log`.
    struct Loaded {
        std::shared_ptr<FullScreenAd> ad;
        // Hides the two signatures of show(), with and without a reward callback, so one loop can
        // run over all full-screen formats. It holds its own reference to the ad.
        std::function<void()> show;
    };

    // One frame, `seconds` after the last.
    void frame(double seconds = 0) {
        // The clock moves before the update, so an event due exactly at the new time is delivered
        // in this frame. With 0 seconds the frame only delivers what is already due.
        time.advance(seconds);
        sdk.update();
    }

    // Counts over the whole trace since the SDK was made, not since the last call.
    int count(const std::string& operation) const {
        const auto& r = sdk.records();
        return static_cast<int>(std::count_if(
            r.begin(), r.end(), [&](const SimAdRecord& x) { return x.operation == operation; }));
    }

    // Starts a load and returns without waiting; the caller moves the frames. The result is shared
    // with the callbacks because they run after this function has returned.
    std::shared_ptr<LoadResult> load(AdFormat f, const std::string& unit) {
        auto r = std::make_shared<LoadResult>();
        // The generic `ad` parameter lets one lambda serve the four full-screen loaders, each of
        // which hands over its own pointer type.
        auto done = [r](auto ad, std::optional<AdError> e) {
            r->done = true;
            r->got_ad = ad != nullptr;
            r->error = std::move(e);
        };
        switch (f) {
            case AdFormat::banner: {
                auto b = sdk.create_banner(unit, AdSize::banner(), AdPosition::top);
                // A banner reports through members instead of a completion argument, so these two
                // callbacks fill in the same result by hand. They are set before load().
                b->on_loaded = [r] { r->done = r->got_ad = true; };
                b->on_load_failed = [r](const AdError& e) {
                    r->done = true;
                    r->error = e;
                };
                b->load({});
                // Deleting a banner drops its load in flight, so the fixture keeps it alive until
                // the answer has come.
                banners.push_back(std::move(b));
                break;
            }
            case AdFormat::interstitial:
                sdk.load_interstitial(unit, {}, done);
                break;
            case AdFormat::rewarded:
                sdk.load_rewarded(unit, {}, done);
                break;
            case AdFormat::rewarded_interstitial:
                sdk.load_rewarded_interstitial(unit, {}, done);
                break;
            case AdFormat::app_open:
                sdk.load_app_open(unit, {}, done);
                break;
        }
        return r;
    }

    // Connects an ad's callbacks to the log, each line starting with `name` so that two ads can be
    // told apart. The callbacks capture the fixture and the name but not the ad, so the ad doesn't
    // keep itself alive.
    template <class Ad>
    Loaded wire(std::shared_ptr<Ad> ad, const std::string& name) {
        ad->on_impression = [this, name] { log.push_back(name + " impression"); };
        ad->on_closed = [this, name] { log.push_back(name + " closed"); };
        ad->on_failed_to_show = [this, name](const AdError& e) {
            log.push_back(name + " failed " + std::to_string(e.code));
        };
        Loaded out;
        out.ad = ad;
        // True when show() can be called with no arguments. Taking &Ad::show only compiles while
        // show() has a single overload, so adding one to an ad class would break this line.
        if constexpr (std::is_invocable_v<decltype(&Ad::show), Ad*>) {
            out.show = [ad] { ad->show(); };
        } else {
            // The amount is cut to a whole number, so a reward of 1 coin logs as "ad earned coins
            // 1" and not with a row of decimals.
            out.show = [this, ad, name] {
                ad->show([this, name](const Reward& r) {
                    log.push_back(name + " earned " + r.type + " " +
                                  std::to_string(static_cast<int>(r.amount)));
                });
            };
        }
        return out;
    }

    // Loads one ad of the format and waits for it.
    Loaded full_screen(AdFormat f, const std::string& name = "ad") {
        // The load callbacks below write to this local by reference. That works because the frame
        // at the end delivers the answer before the function returns.
        Loaded out;
        const std::string unit = sdk.test_unit(f);
        switch (f) {
            case AdFormat::interstitial:
                sdk.load_interstitial(unit, {}, [&](auto ad, auto) {
                    if (ad) out = wire(ad, name);
                });
                break;
            case AdFormat::rewarded:
                sdk.load_rewarded(unit, {}, [&](auto ad, auto) {
                    if (ad) out = wire(ad, name);
                });
                break;
            case AdFormat::rewarded_interstitial:
                sdk.load_rewarded_interstitial(unit, {}, [&](auto ad, auto) {
                    if (ad) out = wire(ad, name);
                });
                break;
            case AdFormat::app_open:
                sdk.load_app_open(unit, {}, [&](auto ad, auto) {
                    if (ad) out = wire(ad, name);
                });
                break;
            case AdFormat::banner:
                ADD_FAILURE() << "not a full-screen format";
                break;
        }
        // Advances by exactly the configured latency, so each call also moves the test clock: with
        // a latency of 1, the first ad is loaded at t = 1 and a second at t = 2.
        frame(settings.latency);
        // An EXPECT, since googletest's fatal assertions can't be used in a function that returns
        // a value. After a failure `out.show` is empty, and calling it throws.
        EXPECT_TRUE(out.ad && out.ad->can_show()) << to_string(f);
        return out;
    }

    // Clock, settings and flag are declared before the SDK that uses them, so they are built first
    // and destroyed last. Moving them below it would break that order.
    FakeTime time;
    SimAdSettings settings;
    bool personalised = true;
    SimAdSdk sdk{time, settings, [this] { return personalised; }};
    // Declared after the SDK, so the banners go before it when the fixture is torn down.
    std::vector<std::unique_ptr<BannerView>> banners;
    std::vector<std::string> log;
};

// With both latencies at zero everything is due at once, so only the rule that callbacks wait for
// update() can hold them back.
TEST_F(SimAdSdkTest, NothingRunsInsideTheCallThatCausedIt) {
    settings.latency = 0;
    settings.init_latency = 0;
    bool initialized = false, interstitial = false, banner = false;
    sdk.initialize([&] { initialized = true; });
    std::shared_ptr<InterstitialAd> ad;
    sdk.load_interstitial("unit", {}, [&](auto a, auto) {
        interstitial = true;
        ad = a;
    });
    auto b = sdk.create_banner("unit", AdSize::banner(), AdPosition::bottom);
    b->on_loaded = [&] { banner = true; };
    b->load({});
    EXPECT_FALSE(initialized || interstitial || banner);
    EXPECT_TRUE(sdk.visible_banners().empty());

    // One update without moving the clock is enough to deliver all three answers.
    sdk.update();
    EXPECT_TRUE(initialized && interstitial && banner);

    // A callback's own requests wait for the next frame, even with no latency.
    bool reloaded = false;
    ad->on_impression = [&] { log.push_back("impression"); };
    // This callback runs inside update() and makes a request that is due immediately. The update
    // that runs it must not answer it too: the second update logs "closed", and only the third
    // sets `reloaded`.
    ad->on_closed = [&] {
        log.push_back("closed");
        sdk.load_interstitial("unit", {}, [&](auto, auto) { reloaded = true; });
    };
    ad->show();
    EXPECT_TRUE(log.empty());
    // Returns true because show() has already put the ad on screen, although its impression
    // callback is still waiting.
    ASSERT_TRUE(sdk.watch_current());
    EXPECT_TRUE(log.empty());
    sdk.update();
    EXPECT_EQ(log, (std::vector<std::string>{"impression", "closed"}));
    EXPECT_FALSE(reloaded);
    sdk.update();
    EXPECT_TRUE(reloaded);
}

// Timeline: init is due at 0.5, a1 and a2 at 1.0, and b, requested at 0.5, at 1.5. The
// quarter-second frames between them show that nothing arrives early.
TEST_F(SimAdSdkTest, AnswersComeAfterTheLatencyInRequestOrder) {
    settings.latency = 1.0;
    settings.init_latency = 0.5;
    // Makes a completion callback that logs the name, with " failed" added when an error came
    // along. It ignores the ad, so it fits each loader.
    auto note = [this](const std::string& name) {
        return [this, name](auto, const std::optional<AdError>& e) {
            log.push_back(name + (e ? " failed" : ""));
        };
    };
    sdk.initialize([this] { log.push_back("init"); });
    sdk.load_interstitial("u", {}, note("a1"));
    sdk.load_rewarded("u", {}, note("a2"));
    frame(0.5);
    // Decided when requested: a1 and a2, already in flight, still fill.
    settings.fill = false;
    sdk.load_app_open("u", {}, note("b"));
    EXPECT_EQ(log, (std::vector<std::string>{"init"}));
    frame(0.25);
    EXPECT_EQ(log.size(), 1u);
    frame(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"init", "a1", "a2"}));
    frame(0.25);
    EXPECT_EQ(log.size(), 3u);
    frame(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"init", "a1", "a2", "b failed"}));
    // Nothing is left queued once the last answer is out.
    EXPECT_EQ(sdk.pending_events(), 0u);
}

// Crosses each case with each format, so a rule that holds for one loader is checked on the others
// as well.
TEST_F(SimAdSdkTest, LoadOutcomesForEveryFormat) {
    struct Case {
        const char* name;
        std::function<void(SimAdSettings&, AdFormat)> setup;
        const char* unit;  // nullptr: the format's test unit
        int code;          // -1: fills
    };
    const AdError forced{77, "forced"};
    const Case cases[] = {
        {"test unit fills", [](SimAdSettings&, AdFormat) {}, nullptr, -1},
        {"production unit fills", [](SimAdSettings&, AdFormat) {}, "prod/main-7", -1},
        {"empty unit", [](SimAdSettings&, AdFormat) {}, "", sim_ad_error::kInvalidRequest},
        {"no fill", [](SimAdSettings& s, AdFormat) { s.fill = false; }, nullptr,
         sim_ad_error::kNoFill},
        {"no network", [](SimAdSettings& s, AdFormat) { s.network_reachable = false; }, nullptr,
         sim_ad_error::kNetwork},
        {"no network before no fill",
         [](SimAdSettings& s, AdFormat) {
             // Both faults at once: the expected network error shows that reachability is tested
             // before fill.
             s.network_reachable = false;
             s.fill = false;
         },
         nullptr, sim_ad_error::kNetwork},
        {"forced error", [&](SimAdSettings& s, AdFormat f) { s.forced_error_for(f) = forced; },
         nullptr, 77},
        {"forced error of the other formats",
         [&](SimAdSettings& s, AdFormat f) {
             // Forces the error on the other four formats and expects this one to fill, so a
             // forced error stays with its own format.
             for (AdFormat other : kAllFormats) {
                 if (other != f) s.forced_error_for(other) = forced;
             }
         },
         nullptr, -1},
    };
    for (const Case& c : cases) {
        for (AdFormat f : kAllFormats) {
            SCOPED_TRACE(std::string(c.name) + " / " + to_string(f));
            // Assigns into the same object the SDK was built with, which undoes the previous case
            // without a new SDK.
            settings = SimAdSettings{};
            c.setup(settings, f);
            // A null unit picks the format's test unit, while an empty string is passed on as it
            // is, to be refused as an invalid request.
            auto r = load(f, c.unit ? std::string(c.unit) : sdk.test_unit(f));
            // Relies on the default latency: no answer after half a second, an answer after a full
            // one. A different default would break these two frames.
            frame(0.5);
            EXPECT_FALSE(r->done);
            frame(0.5);
            ASSERT_TRUE(r->done);
            if (c.code < 0) {
                EXPECT_TRUE(r->got_ad);
                EXPECT_FALSE(r->error);
            } else {
                EXPECT_FALSE(r->got_ad);
                // Fatal, because the next lines read through the optional.
                ASSERT_TRUE(r->error);
                EXPECT_EQ(r->error->code, c.code);
                EXPECT_FALSE(r->error->message.empty());
            }
        }
    }
}

TEST_F(SimAdSdkTest, LoadedAdExpires) {
    // Expiry counts from the moment of loading: loaded at 1, the ad can still be shown at 10.5 but
    // not at 11, so the limit itself already counts as expired.
    settings.expiry = 10;
    Loaded a = full_screen(AdFormat::interstitial);  // loaded at t = 1
    frame(9.5);
    EXPECT_TRUE(a.ad->can_show());
    frame(0.5);
    EXPECT_FALSE(a.ad->can_show());
    // Showing an expired ad is allowed; it reports the failure through the callback and puts
    // nothing on screen.
    a.show();
    sdk.update();
    EXPECT_EQ(log,
              (std::vector<std::string>{"ad failed " + std::to_string(sim_ad_error::kExpired)}));
    EXPECT_FALSE(sdk.current_full_screen());
}

// Runs each full-screen format through both endings. Only a watched ad of a rewarded format may
// log an "earned" line, and that line has to come between impression and close.
TEST_F(SimAdSdkTest, WatchingPaysClosingEarlyDoesNot) {
    settings.reward = {"coins", 1};
    for (AdFormat f : kFullScreenFormats) {
        for (bool watch : {true, false}) {
            SCOPED_TRACE(std::string(to_string(f)) + (watch ? " watched" : " closed"));
            log.clear();
            Loaded a = full_screen(f);
            a.show();
            EXPECT_FALSE(a.ad->can_show());  // used up as soon as it is on screen
            // Delivers the impression and lets two seconds pass on screen, which `seconds_shown`
            // has to match.
            frame(2);
            auto shown = sdk.current_full_screen();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->format, f);
            EXPECT_EQ(shown->unit, sdk.test_unit(f));
            EXPECT_DOUBLE_EQ(shown->seconds_shown, 2);
            EXPECT_EQ(shown->rewarded, pays_reward(f));

            // Only the chosen ending is called. It takes the ad off screen at once, while its
            // callbacks wait for the update below.
            EXPECT_TRUE(watch ? sdk.watch_current() : sdk.close_current());
            EXPECT_FALSE(sdk.current_full_screen());
            sdk.update();
            std::vector<std::string> expected{"ad impression"};
            if (watch && pays_reward(f)) expected.push_back("ad earned coins 1");
            expected.push_back("ad closed");
            EXPECT_EQ(log, expected);

            log.clear();
            // A second show of a used ad reports an error instead of a new impression, and leaves
            // nothing on screen for watch_current() to act on.
            a.show();
            sdk.update();
            EXPECT_EQ(log, (std::vector<std::string>{"ad failed " +
                                                     std::to_string(sim_ad_error::kAlreadyShown)}));
            EXPECT_FALSE(sdk.watch_current());
        }
    }
}

TEST_F(SimAdSdkTest, FailShowFailsTheNextShowOnly) {
    Loaded a = full_screen(AdFormat::rewarded);
    // A one-shot switch: show() itself sets it back to false, so the SDK writes to the shared
    // settings as well as reading them.
    settings.fail_show = true;
    a.show();
    EXPECT_FALSE(settings.fail_show);
    EXPECT_FALSE(sdk.current_full_screen());
    sdk.update();
    EXPECT_EQ(log,
              (std::vector<std::string>{"ad failed " + std::to_string(sim_ad_error::kShowFailed)}));
    // A failed show doesn't use up the ad, so the same object can be shown again without another
    // load.
    EXPECT_TRUE(a.ad->can_show());
    log.clear();
    a.show();
    sdk.update();
    EXPECT_EQ(log, (std::vector<std::string>{"ad impression"}));
}

// The first ad keeps the screen. The second is refused with its own error but stays loaded, so it
// can be shown once the first has closed.
TEST_F(SimAdSdkTest, OneFullScreenAdAtATime) {
    Loaded a = full_screen(AdFormat::interstitial, "a");
    Loaded b = full_screen(AdFormat::rewarded, "b");
    a.show();
    b.show();
    sdk.update();
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "a impression", "b failed " + std::to_string(sim_ad_error::kAnotherAdShowing)}));
    EXPECT_EQ(sdk.current_full_screen()->format, AdFormat::interstitial);
    EXPECT_TRUE(b.ad->can_show());

    log.clear();
    // Closing frees the screen immediately, so b can be shown before any update. Both callbacks
    // then arrive in one update, in the order of the calls.
    sdk.close_current();
    b.show();
    sdk.update();
    EXPECT_EQ(log, (std::vector<std::string>{"a closed", "b impression"}));
    EXPECT_EQ(sdk.current_full_screen()->format, AdFormat::rewarded);
}

// The close comes when 5 seconds on screen are reached: still showing at 4.5, gone at 5.0. It
// counts as watching to the end, so the reward is paid.
TEST_F(SimAdSdkTest, AutoCloseWatchesToTheReward) {
    settings.auto_close = 5;
    Loaded a = full_screen(AdFormat::rewarded);
    a.show();
    frame(4.5);
    EXPECT_TRUE(sdk.current_full_screen());
    frame(0.5);
    EXPECT_FALSE(sdk.current_full_screen());
    // The frame that closes the ad also delivers the reward and the close. "coins 1" is the
    // default reward here, as this test doesn't set one.
    EXPECT_EQ(log, (std::vector<std::string>{"ad impression", "ad earned coins 1", "ad closed"}));
}

// Destroying an ad takes it off screen and drops its queued callbacks, even the impression of a
// show() that had already succeeded.
TEST_F(SimAdSdkTest, DestroyedAdSaysNothingMore) {
    Loaded a = full_screen(AdFormat::interstitial);
    a.show();
    a.ad->destroy();
    EXPECT_FALSE(sdk.current_full_screen());
    EXPECT_FALSE(a.ad->can_show());
    sdk.update();
    // A show after destroy stays silent: it doesn't even report a failure, as a used or expired ad
    // would.
    a.show();
    Loaded never_shown = full_screen(AdFormat::app_open);
    never_shown.ad->destroy();
    EXPECT_FALSE(never_shown.ad->can_show());
    never_shown.show();
    EXPECT_FALSE(sdk.current_full_screen());
    sdk.update();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(sdk.watch_current());
}

// Hiding and loading are independent: a hidden banner still loads and reports it, and showing it
// later needs neither a new request nor an update.
TEST_F(SimAdSdkTest, LoadedBannerComesOnScreenUnlessHidden) {
    auto top = sdk.create_banner("top-unit", AdSize::anchored_adaptive(AdSize::kFullWidth),
                                 AdPosition::top);
    auto corner =
        sdk.create_banner("corner-unit", AdSize::medium_rectangle(), AdPosition::bottom_left);
    int loaded = 0;
    top->on_loaded = [&] { ++loaded; };
    corner->on_loaded = [&] { ++loaded; };
    top->load({});
    corner->load({});
    corner->hide();  // hidden while loading: loads, stays off screen
    EXPECT_TRUE(sdk.visible_banners().empty());
    frame(1);
    EXPECT_EQ(loaded, 2);
    auto on = sdk.visible_banners();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].unit, "top-unit");
    // Full width resolves to the default screen width of 360, which gives a height of 50.
    EXPECT_EQ(on[0].width, 360);
    EXPECT_EQ(on[0].height, 50);
    EXPECT_EQ(on[0].position, AdPosition::top);

    corner->show();
    top->hide();
    on = sdk.visible_banners();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].unit, "corner-unit");
    EXPECT_EQ(on[0].width, 300);
    EXPECT_EQ(on[0].height, 250);
    EXPECT_EQ(on[0].position, AdPosition::bottom_left);

    top->show();  // back at once, without a new request
    EXPECT_EQ(sdk.visible_banners().size(), 2u);
    // One load for each banner, so show() and hide() made no requests of their own.
    EXPECT_EQ(count("banner.load"), 2);

    // A reload that fails leaves the banner without an ad.
    settings.fill = false;
    std::optional<AdError> failed;
    top->on_load_failed = [&](const AdError& e) { failed = e; };
    // The banner is on screen with a good ad when this reload starts. After the failure only the
    // corner banner is left.
    top->load({});
    frame(1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, sim_ad_error::kNoFill);
    EXPECT_EQ(sdk.visible_banners().size(), 1u);
}

// Of three loads in flight, one banner is destroyed, one deleted and one left alone, so exactly
// one callback may run.
TEST_F(SimAdSdkTest, DestroyedOrDeletedBannerDropsItsLoad) {
    int loaded = 0;
    auto destroyed = sdk.create_banner("a", AdSize::banner(), AdPosition::top);
    auto deleted = sdk.create_banner("b", AdSize::banner(), AdPosition::bottom);
    auto shown = sdk.create_banner("c", AdSize::banner(), AdPosition::center);
    // Raw pointers only for this loop; the unique_ptrs keep ownership, and nothing uses them after
    // the reset below.
    for (auto* b : {destroyed.get(), deleted.get(), shown.get()}) {
        b->on_loaded = [&] { ++loaded; };
        b->load({});
    }
    destroyed->destroy();
    deleted.reset();
    frame(1);
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(sdk.visible_banners().size(), 1u);
    shown->destroy();
    EXPECT_TRUE(sdk.visible_banners().empty());
    // A destroyed banner can't be brought back by show().
    shown->show();
    EXPECT_TRUE(sdk.visible_banners().empty());
}

// The first load would be due at 1.0, but the second, made at 0.5, replaces it and is due at 1.5.
// So nothing arrives at 1.0 and a single callback comes at 1.5.
TEST_F(SimAdSdkTest, NewBannerLoadReplacesOneInFlight) {
    auto b = sdk.create_banner("a", AdSize::banner(), AdPosition::top);
    int loaded = 0;
    b->on_loaded = [&] { ++loaded; };
    b->load({});
    frame(0.5);
    b->load({});
    frame(0.5);
    EXPECT_EQ(loaded, 0);
    frame(0.5);
    EXPECT_EQ(loaded, 1);
}

// The rows fix the adaptive rule: height 50 below a width of 400, then 15 percent of the width, at
// most 90. So 480 gives 72, and 1280 would give 192 but stays at 90. An explicit width isn't cut
// to the screen: 500 on a 360 screen stays 500 by 75. A smart banner changes from 50 to 90 at 728.
TEST(BannerSize, ResolvesFromScreenWidth) {
    struct Case {
        AdSize size;
        int screen;
        int width, height;  // 0, 0: invalid
    };
    const Case cases[] = {
        {AdSize::banner(), 360, 320, 50},
        {AdSize::banner(), 1024, 320, 50},
        {AdSize::medium_rectangle(), 360, 300, 250},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 360, 360, 50},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 399, 399, 50},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 400, 400, 60},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 480, 480, 72},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 600, 600, 90},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 728, 728, 90},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 1280, 1280, 90},
        {AdSize::anchored_adaptive(500), 360, 500, 75},
        {AdSize::anchored_adaptive(500), 1280, 500, 75},
        {AdSize::smart(), 360, 360, 50},
        {AdSize::smart(), 727, 727, 50},
        {AdSize::smart(), 728, 728, 90},
        {AdSize::anchored_adaptive(0), 360, 0, 0},
        {AdSize::anchored_adaptive(AdSize::kFullWidth), 0, 0, 0},
        {AdSize{AdSize::Kind::standard, 320, 0}, 360, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.size.kind) << " width "
                                          << c.size.width << " screen " << c.screen);
        auto dp = resolve_banner_size(c.size, c.screen);
        // Zero width in the table means the size is refused, which shows as an empty result and
        // not as a zero-sized one.
        if (c.width == 0) {
            EXPECT_FALSE(dp);
        } else {
            ASSERT_TRUE(dp);
            EXPECT_EQ(dp->width, c.width);
            EXPECT_EQ(dp->height, c.height);
        }
    }
}

TEST_F(SimAdSdkTest, BannerSizeFollowsTheScreenWidthSetting) {
    // At 800 wide both kinds reach a height of 90: adaptive through its cap, as 15 percent would
    // be 120, and smart because 800 is past 728.
    settings.screen_width_dp = 800;
    auto adaptive =
        sdk.create_banner("a", AdSize::anchored_adaptive(AdSize::kFullWidth), AdPosition::top);
    auto smart = sdk.create_banner("s", AdSize::smart(), AdPosition::bottom);
    // A negative width still creates a banner; the error comes through its load callback.
    auto bad = sdk.create_banner("b", AdSize::anchored_adaptive(-5), AdPosition::center);
    std::optional<AdError> error;
    bad->on_load_failed = [&](const AdError& e) { error = e; };
    for (auto* b : {adaptive.get(), smart.get(), bad.get()}) b->load({});
    frame(1);
    auto on = sdk.visible_banners();
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].width, 800);
    EXPECT_EQ(on[0].height, 90);
    EXPECT_EQ(on[1].width, 800);
    EXPECT_EQ(on[1].height, 90);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, sim_ad_error::kInvalidRequest);
}

// Connects the consent simulation to the ad SDK through a callback that is asked again as requests
// are made, so a changed answer affects the next request without a new SDK.
TEST(SimAdSdkConsent, RequestsAreNonPersonalisedAfterDecline) {
    test::TempDir dir;
    FakeTime time;
    SimAdSettings settings;
    SimConsent consent(time, dir.path() / "consent", SimConsentMode::decline);
    SimAdSdk sdk(time, settings, [&] { return consent.personalised(); });
    // Consent is updated before the ads, so an answer that falls due in a frame already holds for
    // the ad events of that frame.
    auto frame = [&](double s) {
        time.advance(s);
        consent.update();
        sdk.update();
    };

    consent.request_consent_info_update(
        {}, [&](auto) { consent.load_and_show_consent_form_if_required([](auto) {}); });
    // Two frames are needed: the first completes the info update, whose callback opens the form,
    // and the second lets the form answer itself.
    frame(SimConsent::kInfoLatency);
    frame(SimConsent::kFormAnswerSeconds);
    ASSERT_EQ(consent.choice(), ConsentChoice::declined);

    auto banner = sdk.create_banner("b", AdSize::banner(), AdPosition::top);
    banner->load({});
    std::shared_ptr<RewardedAd> ad;
    sdk.load_rewarded("r", {}, [&](auto a, auto) { ad = a; });
    frame(1);
    ASSERT_TRUE(ad);
    ad->show([](const Reward&) {});
    ASSERT_EQ(sdk.visible_banners().size(), 1u);
    EXPECT_FALSE(sdk.visible_banners()[0].personalised);
    EXPECT_FALSE(sdk.current_full_screen()->personalised);
    // The first ad request came after the decline, so the whole trace has to be non-personalised.
    for (const SimAdRecord& r : sdk.records()) {
        EXPECT_FALSE(r.personalised) << r.operation;
    }

    // Reset forgets the choice but not that the info update was done, so the form can be requested
    // again directly.
    consent.reset();
    consent.set_mode(SimConsentMode::accept);
    consent.load_and_show_consent_form_if_required([](auto) {});
    frame(SimConsent::kFormAnswerSeconds);
    ASSERT_EQ(consent.choice(), ConsentChoice::accepted);
    banner->load({});
    // The load is recorded inside the call, so its entry is the last one before any update.
    EXPECT_TRUE(sdk.records().back().personalised);
}

// Calls are recorded when made, events when update() delivers them. That is why "rewarded.watch"
// stands before "rewarded.impression": the impression was still queued when the ad was watched.
TEST_F(SimAdSdkTest, RecordsEveryCallAndEventForTheTrace) {
    std::vector<std::string> heard;
    sdk.set_listener([&](const SimAdRecord& r) { heard.push_back(r.operation); });
    sdk.initialize([] {});
    auto b =
        sdk.create_banner("top", AdSize::anchored_adaptive(AdSize::kFullWidth), AdPosition::top);
    b->load({});
    frame(1);
    b->hide();
    b->show();
    b->destroy();
    Loaded a = full_screen(AdFormat::rewarded);
    a.show();
    sdk.watch_current();
    sdk.update();
    a.ad->destroy();

    const std::vector<std::string> expected{
        "initialize",          "banner.create",   "banner.load",     "initialized",
        "banner.loaded",       "banner.hide",     "banner.show",     "banner.destroy",
        "rewarded.load",       "rewarded.loaded", "rewarded.show",   "rewarded.watch",
        "rewarded.impression", "rewarded.earned", "rewarded.closed", "rewarded.destroy"};
    std::vector<std::string> ops;
    for (const auto& r : sdk.records()) ops.push_back(r.operation);
    EXPECT_EQ(ops, expected);
    // The listener hears the same operations in the same order as the stored trace.
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(sdk.records()[1].unit, "top");
    // The size in the trace is already resolved when the banner is created, before any load.
    EXPECT_EQ(sdk.records()[1].detail, "adaptive 360x50 top");
    // Entry 4 is "banner.loaded", stamped with the time of its delivery and not of the request at
    // 0.
    EXPECT_DOUBLE_EQ(sdk.records()[4].time, 1.0);
}

TEST(SimAdSdkNames, FormatsAndPositionsAndTestUnits) {
    FakeTime time;
    SimAdSettings settings;
    SimAdSdk sdk(time, settings);
    const std::pair<AdFormat, const char*> formats[] = {
        {AdFormat::banner, "banner"},
        {AdFormat::interstitial, "interstitial"},
        {AdFormat::rewarded, "rewarded"},
        {AdFormat::rewarded_interstitial, "rewarded_interstitial"},
        {AdFormat::app_open, "app_open"}};
    for (const auto& [f, name] : formats) {
        EXPECT_STREQ(to_string(f), name);
        // Test units are built from the format name, for example "sim-test/app_open".
        EXPECT_EQ(sdk.test_unit(f), std::string("sim-test/") + name);
    }
    const std::pair<AdPosition, const char*> positions[] = {
        {AdPosition::top, "top"},
        {AdPosition::bottom, "bottom"},
        {AdPosition::top_left, "top_left"},
        {AdPosition::top_right, "top_right"},
        {AdPosition::bottom_left, "bottom_left"},
        {AdPosition::bottom_right, "bottom_right"},
        {AdPosition::center, "center"}};
    for (const auto& [p, name] : positions) EXPECT_STREQ(to_string(p), name);
}

// The ad and the banner are declared outside the SDK's scope, so they are still held after it is
// destroyed, one of them while on screen.
TEST(SimAdSdkLifetime, AdsAndBannersOutliveTheSdk) {
    FakeTime time;
    SimAdSettings settings;
    std::unique_ptr<BannerView> banner;
    std::shared_ptr<InterstitialAd> ad;
    {
        SimAdSdk sdk(time, settings);
        banner = sdk.create_banner("b", AdSize::banner(), AdPosition::top);
        banner->load({});
        sdk.load_interstitial("i", {}, [&](auto a, auto) { ad = a; });
        time.advance(1);
        sdk.update();
        ASSERT_TRUE(ad);
        ad->show();  // on screen when the SDK goes
    }
    // From here on the calls have no SDK behind them. They must do nothing and return; apart from
    // can_show() the test checks only that it gets to the end, including the banner's destructor.
    EXPECT_FALSE(ad->can_show());
    ad->show();
    ad->destroy();
    banner->load({});
    banner->show();
    banner->destroy();
    banner.reset();
}

}  // namespace
}  // namespace cb
