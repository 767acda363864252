// Half an hour of game time pressing the coin offers of the menu and of a level while the
// simulated network misbehaves and the player leaves and comes back while ads are up: no
// panel stays stuck, a reward is paid once per watched video and never otherwise, no ad on
// screen is destroyed, and nothing crashes (the sanitizer build runs this too).
#include <gtest/gtest.h>

#include <random>

#include "platform/ui.h"
#include "script_harness.h"

namespace cb::test {
namespace {

// Presses the coin offer of `owner` (mainmanu or gameplay) for `seconds` of game time while
// faults come and go; returns how many videos were watched to their reward.
template <class Line>
int offer_rounds(Headless& game, Line& line, std::mt19937& rng, const std::string& owner,
                 double seconds) {
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    const char* faults[] = {
        "ads fill off", "ads fill on",   "ads error rewarded", "ads error none", "network off",
        "network on",   "ads fail-show", "ads latency 0.2",    "ads latency 3",  "ads latency 1"};
    int expected = game.app()->store().get("coins");
    int watched = 0;
    const double end = game.app()->runtime().time().time() + seconds;
    while (game.app()->runtime().time().time() < end) {
        // Faults come and go: one may start, and half the time the network recovers.
        if (chance(30)) line(faults[rng() % std::size(faults)]);
        if (chance(50))
            for (const char* fix : {"ads fill on", "ads error none", "network on", "ads latency 1"})
                line(fix);
        line("press " + owner + ".reward_panel_on");
        line("press " + owner + ".reward_coins");
        line("wait 2.1");
        auto shown = game.app()->ad_sdk().current_full_screen();
        // The player leaves and comes back while the ad is up: the ad is still there.
        if (shown && chance(30)) {
            line("app pause");
            line("wait " + std::to_string(rng() % 3));
            line("app resume");
            line("wait 1");
            shown = game.app()->ad_sdk().current_full_screen();
            EXPECT_TRUE(shown) << "the ad went while the app was in the background";
        }
        if (shown) {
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
            line("press " + owner + ".reward_panel_on");
            line("press " + owner + ".reward_coins");
            line("press " + owner + ".reward_coins");
            line("wait 2.1");
            if (game.app()->ad_sdk().current_full_screen()) line("ads close");
            line("wait 1");
        }
        EXPECT_EQ(game.app()->store().get("coins"), expected)
            << "after " << watched << " watched videos";
        if (game.app()->store().get("coins") != expected) break;
        line("expect inactive " + owner + ".ad_loading_panel");
        line("expect inactive " + owner + ".reward_panel");
    }
    return watched;
}

TEST(AdsEndurance, CoinOffersOfTheMenuAndALevelUnderNetworkFaults) {
    ScriptHarness h;
    Options o;
    o.headless = true;
    o.data_dir = h.data_dir();
    std::ostringstream out, err;
    Headless game(o, out, err);
    auto line = [&](const std::string& l) {
        int status = game.run_line(l);
        ASSERT_EQ(status, 0) << l << "\n" << err.str();
        // No ad on screen is ever destroyed: the player would see it with nothing to close it.
        ASSERT_EQ(game.app()->ad_sdk().destroyed_on_screen(), 0) << "after " << l;
    };
    line("consent accept");
    line("wait 7.1");
    line("press startgamee.play");
    line("wait 7.2");
    line("expect scene == mainmanu");

    std::mt19937 rng(20261223);
    // The interstitial on the way to the mode panel, with the player leaving and coming back
    // while it is up: the game stands still behind it and nothing destroys it.
    for (int round = 0; round < 8; ++round) {
        line("press mainmanu.maintocar");
        line("press mainmanu.cartomode");
        line("wait 7.7");
        ASSERT_TRUE(game.app()->ad_sdk().current_full_screen()) << "round " << round;
        const double game_time = game.app()->runtime().time().time();
        line("app pause");
        line("wait " + std::to_string(rng() % 3));
        line("app resume");
        line("wait 1");
        EXPECT_TRUE(game.app()->ad_sdk().current_full_screen()) << "round " << round;
        EXPECT_EQ(game.app()->runtime().time().time(), game_time) << "round " << round;
        line("ads close");
        line("wait 1");
        line("press mainmanu.modetocar");
        line("press mainmanu.cartomain");
        line("wait 1");
        line("expect active mainmanu.mainmnau_panel");
    }
    int watched = offer_rounds(game, line, rng, "mainmanu", 20 * 60);
    // A level's offer, paused and resumed on the way.
    line("level pk 1");
    line("wait 1");
    watched += offer_rounds(game, line, rng, "gameplay", 10 * 60);
    // The faults must not have stopped every video.
    EXPECT_GT(watched, 20);
}

}  // namespace
}  // namespace cb::test
