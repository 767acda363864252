// The aircraft circuit: waypoints in order, the turn towards each waypoint's rotation, the
// jump back to the start pose, and a circuit the scene got wrong.
#include "road/plane.h"

#include <gtest/gtest.h>

#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

struct Flight {
    // Waypoints as positions with a heading each; the aircraft starts at `start`.
    Flight(const std::vector<std::pair<Vec3, float>>& way, const std::string& settings,
           Vec3 start = {0, 100, 0})
        : f(build(way, settings, start)) {
        f.enter();
    }
    static std::string build(const std::vector<std::pair<Vec3, float>>& way,
                             const std::string& settings, Vec3 start) {
        std::string points, refs;
        for (std::size_t i = 0; i < way.size(); ++i) {
            points += std::string(i ? ", " : "") + R"({"name": "w)" + std::to_string(i) +
                      R"(", "position": )" + vec(way[i].first) + R"(, "rotation": [0, )" +
                      std::to_string(way[i].second) + ", 0]}";
            refs += std::string(i ? ", " : "") + "\"way/w" + std::to_string(i) + "\"";
        }
        return scene(
            {R"({"name": "way", "children": [)" + points + "]}",
             R"({"name": "start", "position": )" + vec(start) + R"(, "rotation": [0, 45, 0]})",
             R"({"name": "aircraft", "position": )" + vec(start) + R"(, "components": [
                          {"type": "plane", "start_point": "start", "Way": [)" +
                 refs + "], " + settings + "}]}"});
    }
    plane& p() { return f.get<plane>("aircraft"); }
    Transform& pose() { return f.at("aircraft").transform(); }
    RoadFixture f;
};

TEST(Aircraft, FliesTheWaypointsInOrderThenJumpsBackToItsStart) {
    // 60 units a second: one unit a frame.
    Flight fl({{{0, 100, 30}, 0}, {{30, 100, 30}, 90}, {{30, 100, 0}, 180}},
              R"("Speed": 60, "Speed1": 2, "Distance": 2)");
    std::vector<int> counts{fl.p().count};
    int jumps = 0;
    Vec3 last = fl.pose().position();
    for (int i = 0; i < 60 * 10; ++i) {
        fl.f.frames(1);
        Vec3 p = fl.pose().position();
        if (distance(p, last) > 1.001f) {
            ++jumps;
            EXPECT_EQ(p, (Vec3{0, 100, 0}));
            EXPECT_LT(angle_between(fl.pose().rotation(), Quat::euler(0, 45, 0)), 0.01f);
            EXPECT_EQ(fl.p().count, 0);
        }
        if (fl.p().count != counts.back()) counts.push_back(fl.p().count);
        last = p;
    }
    // 10 s at 60 is 600 units; a lap is about 26 + 26 + 26 + the jump.
    ASSERT_GE(counts.size(), 12u);
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], (counts[i - 1] + 1) % 3);
    EXPECT_GE(jumps, 7);
}

TEST(Aircraft, AnArrivalRadiusOfZeroStillAdvancesBecauseTheLastStepLandsExactly) {
    Flight fl({{{0, 100, 10.5f}, 0}, {{0, 100, 20}, 0}},
              R"("Speed": 60, "Speed1": 1, "Distance": 0)");
    ASSERT_TRUE(fl.f.run_until([&] { return fl.p().count == 1; }, 2));
    EXPECT_EQ(fl.pose().position(), (Vec3{0, 100, 10.5f}));
    ASSERT_TRUE(fl.f.run_until([&] { return fl.p().count == 0; }, 2));
    EXPECT_EQ(fl.pose().position(), (Vec3{0, 100, 0}));
}

TEST(Aircraft, ASingleWaypointCircuitFliesOutAndJumpsBackAgainAndAgain) {
    Flight fl({{{0, 100, 5}, 0}}, R"("Speed": 60, "Speed1": 1, "Distance": 1)");
    int jumps = 0;
    for (int i = 0; i < 60; ++i) {
        fl.f.frames(1);
        EXPECT_EQ(fl.p().count, 0);
        if (fl.pose().position() == Vec3{0, 100, 0}) ++jumps;
    }
    // The fourth frame out comes within 1 unit of z = 5 and jumps back in the same frame.
    EXPECT_EQ(jumps, 15);
}

TEST(Aircraft, TurnsTowardsTheWaypointsRotationByTheWeightOfTheFrame) {
    struct Case {
        int speed1;
        float after_one_frame;  // degrees still to turn, of 90
    };
    // Weight 1/60 x Speed1, clamped to 1: 60 or more turns at once.
    const Case cases[] = {{60, 0}, {600, 0}, {30, 45}, {0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Speed1 " << c.speed1);
        Flight fl({{{0, 100, 1000}, 90}},
                  R"("Speed": 1, "Distance": 1, "Speed1": )" + std::to_string(c.speed1));
        // start() ran in the first frame of the scene: measure one more frame from here.
        fl.pose().set_rotation(Quat::identity());
        fl.f.frames(1);
        EXPECT_NEAR(angle_between(fl.pose().rotation(), Quat::euler(0, 90, 0)), c.after_one_frame,
                    1.0f);
    }
}

TEST(Aircraft, StandsStillWhileTheGameIsPaused) {
    Flight fl({{{0, 100, 1000}, 0}}, R"("Speed": 60, "Speed1": 1, "Distance": 1)");
    fl.f.runtime->time().set_scale(0);
    const Vec3 p = fl.pose().position();
    fl.f.run_for(1);
    EXPECT_EQ(fl.pose().position(), p);
}

TEST(Aircraft, ACircuitWithoutTheWaypointItStartsAtIsReportedAndDoesNotFly) {
    for (const char* settings : {R"("Speed": 60, "count": 3)", R"("Speed": 60, "count": -1)"}) {
        SCOPED_TRACE(settings);
        Flight fl({{{0, 100, 10}, 0}}, settings);
        fl.f.run_for(1);
        EXPECT_EQ(fl.pose().position(), (Vec3{0, 100, 0}));
        ASSERT_FALSE(fl.f.device().error_log().empty());
        EXPECT_NE(fl.f.device().error_log().back().find("aircraft"), std::string::npos);
    }
    Flight empty({}, R"("Speed": 60)");
    empty.f.run_for(1);
    EXPECT_EQ(empty.pose().position(), (Vec3{0, 100, 0}));
    EXPECT_FALSE(empty.f.device().error_log().empty());
}

}  // namespace
}  // namespace cb::test
