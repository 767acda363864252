// Scenario scripts reach the road's package components through the behaviours that name
// them: a traffic vehicle's follower, a route point's minimap marker.
#include <gtest/gtest.h>

#include "app/script_harness.h"

namespace cb::test {
namespace {

// Ends in a newline so that checks can be appended directly.
constexpr const char* kIntoLevelOne =
    "consent accept\nwait 7.1\npress startgamee.play\nwait 7.1\nlevel pk 1\n";

// The index picks one of several behaviours of a type, and the dots after it follow references:
// traficstop[0].stp.speed reads the speed of the follower that stp names.
TEST(RoadScriptFields, ChecksReachTheFollowersAndMarkers) {
    ScriptHarness h;
    ScriptRun r = h.run(std::string(kIntoLevelOne) +
                            "expect WaypointFollower[0].speed == 8\n"
                            "expect traficstop[0].stp.speed == 8\n"
                            "expect traficstop[0].stp.waiting == false\n"
                            "expect splinstop[2].stp.paused == false\n"
                            "expect splinstop[2].stp.speed == 6\n"
                            "expect path[0].m.visible == true\n"
                            "expect disabled toool.tool_ani4\n"
                            "expect AdsManager.r_count == 1\n",
                        false);
    EXPECT_EQ(r.status, 0) << r.err;
}

// The level's zoom keeps the chase camera's view within 35..75 degrees.
TEST(RoadScriptFields, PinchAndScrollZoomTheLevelCamera) {
    // The steps build on one another, so their order matters. A pixel of pinch is worth 0.01
    // degrees: 60 - 5 = 55, then 55 + 1.5 = 56.5. Scrolling subtracts the axis value: 56.5 - 0.5 =
    // 56, then 56 - 100 stops at 35 and 35 + 100 stops at 75.
    ScriptHarness h;
    ScriptRun r = h.run(std::string(kIntoLevelOne) +
                            "expect fov == 60\n"
                            "pinch 500\n"
                            "expect fov == 55\n"
                            "pinch -150\n"
                            "expect fov == 56.5\n"
                            "scroll 0.5\n"
                            "expect fov == 56\n"
                            "scroll 100\n"
                            "expect fov == 35\n"
                            "scroll -100\n"
                            "expect fov == 75\n",
                        false);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(RoadScriptFields, AWayThatBreaksOffSaysWhere) {
    struct Case {
        const char* check;
        const char* says;
    };
    // The first way resolves but its value differs, and a true flag is reported as 1. The others
    // break at the last field, at the first field, at a reference that is no component, and at a
    // value that cannot be compared.
    const Case cases[] = {
        {"expect path[0].m.visible == false", "found 1"},
        {"expect path[0].m.colour == 1", "path has no field m.colour"},
        {"expect path[0].mark.visible == 1", "path has no field mark"},
        {"expect toool.cash_txt.active == 1", "cash_txt is not a component"},
        {"expect traficstop[0].stp.waypoints == 1", "is not a number or flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // A fresh app for every case, since the script before it ended in a failure.
        ScriptHarness h;
        ScriptRun r = h.run(std::string(kIntoLevelOne) + c.check + "\n", false);
        EXPECT_EQ(r.status, 1);
        // The status alone would also be 1 if the way into the level failed; the message ties the
        // failure to this check.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace cb::test
