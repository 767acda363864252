// From launch to the menu through the real content scenes and the headless loop: the consent
// gate, the start screen, and the consent edge cases.
#include <gtest/gtest.h>

#include "script_harness.h"

namespace cb::test {
namespace {

struct FlowCase {
    const char* name;
    const char* script;
};

// Each script states its own expectations; the test wants them all to hold.
const FlowCase kFlowCases[] = {
    {"ConsentRequestAtQuarterSecondStartAtSevenMenuSevenAfterPlay", R"(
consent accept
frames 15
expect calls consent.request_consent_info_update == 0
frames 1
expect calls consent.request_consent_info_update == 1
wait 6.7
expect scene == launch
wait 0.05
expect scene == start
frames 1
expect framecap == 120
expect sleep == never
press startgamee.play
wait 4.95
expect calls AdsManager.showAdmobAdpativeBannerTop == 0
wait 0.05
expect calls AdsManager.showAdmobAdpativeBannerTop == 1
expect calls AdsManager.showAdMobRectangleBannerBottomLeft == 1
wait 1.95
expect scene == start
wait 0.05
expect scene == mainmanu
)"},
    {"FormStillOpenAtSevenSecondsThenAcceptedAfterPlayInitializesFromTheConsentPath", R"(
consent pending
wait 7.1
expect scene == start
press startgamee.play
wait 1
expect calls AdsManager.InitializeAdmob == 0
consent accept
wait 1.5
expect calls AdsManager.InitializeAdmob == 1
)"},
    {"FormDismissedBeforePlayFindsNoService", R"(
consent accept
wait 7.1
press startgamee.play
wait 1
expect calls AdsManager.InitializeAdmob == 0
)"},
    {"ConsentInfoErrorOnlyLogsAndTheLaunchGoesOn", R"(
consent info-error
wait 7.1
expect scene == start
expect calls AdsManager.InitializeAdmob == 0
log
)"},
    {"ConsentFormErrorOnlyLogs", R"(
consent form-error
wait 7.1
expect scene == start
log
)"},
};

class LaunchFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(LaunchFlow, ScriptHolds) {
    ScriptHarness h;
    ScriptRun r = h.run(GetParam().script);
    EXPECT_EQ(r.status, 0) << r.err << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LaunchFlow, ::testing::ValuesIn(kFlowCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LaunchFlowLog, ErrorsOfTheConsentPathReachTheErrorLog) {
    ScriptHarness h;
    ScriptRun r = h.run("consent info-error\nwait 1\nlog\n", false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("log: consent information update failed"), std::string::npos) << r.out;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(LaunchFlowInitialization, TheServiceInitializesOnCreationAndAgainWhenTheFormIsDismissedLater) {
    ScriptHarness h;
    // Accepted before play: the service initializes once, when it is created.
    ScriptRun early = h.run("consent accept\nwait 7.1\npress startgamee.play\nwait 2\n");
    ASSERT_EQ(early.status, 0) << early.err;
    EXPECT_EQ(count(early.out, "] ad initialize\n"), 1u) << early.out;

    // A form still open after play: creation initializes nothing (no consent yet); the
    // dismissal's InitializeAdmob does. A form answered after play on a device that already
    // had consent initializes a second time.
    ScriptHarness h2;
    ScriptRun late = h2.run(
        "consent pending\nwait 7.1\npress startgamee.play\nwait 1\nconsent accept\nwait 2\n");
    ASSERT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(count(late.out, "] ad initialize\n"), 1u) << late.out;
}

TEST(LaunchFlowSafeConsent, NoAdIsRequestedBeforeConsentAllowsIt) {
    ScriptHarness h;
    ScriptRun r = h.run(R"(
consent pending
wait 7.1
press startgamee.play
wait 7
expect scene == mainmanu
)");
    ASSERT_EQ(r.status, 0) << r.err;
    // The service exists and was asked for banners, but nothing reached the network.
    EXPECT_EQ(r.out.find("] ad "), std::string::npos) << r.out;
}

TEST(LaunchFlowSafeConsent, DeclinedConsentGivesNonPersonalisedRequests) {
    ScriptHarness h;
    ScriptRun r = h.run("consent decline\nwait 7.1\npress startgamee.play\nwait 6\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(non-personalised)"), std::string::npos) << r.out;
}

TEST(ScriptErrors, FailedExpectNamesTheLineAndWhatWasFound) {
    ScriptHarness h;
    ScriptRun r = h.run("wait 1\nexpect scene == start\n", false);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("found \"launch\""), std::string::npos) << r.err;
}

TEST(ScriptErrors, UnknownCommandsAndBadArgumentsAreScriptErrorsWithTheirLine) {
    const std::pair<const char*, int> cases[] = {
        {"wait 1\nfly away\n", 2},       {"wait x\n", 1},
        {"expect store coins = 3\n", 1}, {"\n\nads fill maybe\n", 3},
        {"consent perhaps\n", 1},        {"expect text a.b == \"unterminated\n", 1},
    };
    for (auto [text, line] : cases) {
        auto parsed = parse_script(text);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << text;
        EXPECT_EQ(std::get<ScriptError>(parsed).line, line) << text;
    }
}

TEST(Restart, StaticsStartAtZeroAndTheStoreIsKept) {
    ScriptHarness h;
    ScriptRun r = h.run(R"(
store set coins 1234
wait 7.1
press startgamee.play
expect AdsManager.r_count == 1
restart
expect AdsManager.r_count == 0
expect store coins == 1234
wait 0.5
expect scene == launch
)");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace cb::test
