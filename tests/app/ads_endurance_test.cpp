// Half an hour of game time pressing every ad-requesting control of the menu while the
// simulated network misbehaves: no panel stays stuck, a reward is paid once per watched
// video and never otherwise, and nothing crashes (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <random>

#include "platform/ui.h"
#include "script_harness.h"

namespace cb::test {
namespace {

TEST(AdsEndurance, MenuCoinOfferUnderNetworkFaults) {
    ScriptHarness h;
    Options o;
    o.headless = true;
    o.data_dir = h.data_dir();
    std::ostringstream out, err;
    Headless game(o, out, err);
    auto line = [&](const std::string& l) {
        int status = game.run_line(l);
        ASSERT_EQ(status, 0) << l << "\n" << err.str();
    };
    line("consent accept");
    line("wait 7.1");
    line("press startgamee.play");
    line("wait 7.2");
    line("expect scene == mainmanu");

    std::mt19937 rng(20261223);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    const char* faults[] = {"ads fill off",   "ads fill on",     "ads error rewarded", "ads error none",
                            "network off",    "network on",      "ads fail-show",      "ads latency 0.2",
                            "ads latency 3",  "ads latency 1"};
    int expected = game.app()->store().get("coins");
    int watched = 0, shown_count = 0, rounds = 0;
    while (game.app()->runtime().time().time() < 30 * 60) {
        // Faults come and go: one may start, and half the time the network recovers.
        if (chance(30)) line(faults[rng() % std::size(faults)]);
        if (chance(50))
            for (const char* fix : {"ads fill on", "ads error none", "network on", "ads latency 1"}) line(fix);
        line("press mainmanu.reward_panel_on");
        line("press mainmanu.reward_coins");
        line("wait 2.1");
        ++rounds;
        auto shown = game.app()->ad_sdk().current_full_screen();
        if (shown) {
            ++shown_count;
            bool pays = shown->rewarded && chance(60);
            line(pays ? "ads watch" : "ads close");
            if (pays) {
                expected += 200;
                ++watched;
            }
        }
        line("wait " + std::to_string(1 + rng() % 8));
        // A second press while a request waits must not double anything either.
        if (chance(10)) {
            line("press mainmanu.reward_panel_on");
            line("press mainmanu.reward_coins");
            line("press mainmanu.reward_coins");
            line("wait 2.1");
            if (game.app()->ad_sdk().current_full_screen()) line("ads close");
            line("wait 1");
        }
        ASSERT_EQ(game.app()->store().get("coins"), expected) << "after " << watched << " watched videos";
        line("expect inactive mainmanu.ad_loading_panel");
        line("expect inactive mainmanu.reward_panel");
    }
    // The faults must not have stopped every video.
    EXPECT_GT(watched, 20) << rounds << " rounds, " << shown_count << " shown";
}

}  // namespace
}  // namespace cb::test
