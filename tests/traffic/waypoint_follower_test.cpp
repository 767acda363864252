// The waypoint follower: a traffic vehicle steered from waypoint to waypoint at its agent
// speed, turning smoothly, with the waiting flag and the speed change.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/traffic.h"
#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

// A 40 m square driven clockwise seen from above, starting at the origin heading north.
const std::vector<Vec3> kSquare = {{0, 0, 40}, {40, 0, 40}, {40, 0, 0}, {0, 0, 0}};

std::string vehicle(const std::string& settings) {
    return R"({"name": "car", "components": [
      {"type": "RigidBody", "is_kinematic": true}, {"type": "BoxCollider", "size": [2, 1.5, 4]},
      {"type": "WaypointFollower", "waypoints": )" +
           route_refs("route", 4) + (settings.empty() ? "" : ", " + settings) + "}]}";
}

struct Drive {
    explicit Drive(const std::string& settings, const std::vector<Vec3>& points = kSquare)
        : f(scene({route("route", points), vehicle(settings)})) {
        f.enter();
    }
    WaypointFollower& car() { return f.get<WaypointFollower>("car"); }
    Transform& pose() { return f.at("car").transform(); }
    RoadFixture f;
};

// Distance from p to the square's outline.
float off_square(Vec3 p) {
    float best = 1e9f;
    for (std::size_t i = 0; i < kSquare.size(); ++i) {
        Vec3 a = kSquare[i], b = kSquare[(i + 3) % 4];
        Vec3 ab = b - a;
        float t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0f, 1.0f);
        best = std::min(best, distance(p, a + ab * t));
    }
    return best;
}

TEST(WaypointFollower, DrivesTheRouteInOrderTurningSmoothlyWithoutJumps) {
    Drive d(R"("speed": 6, "angular_speed": 90, "arrive_distance": 2)");
    std::vector<int> targets{d.car().target()};
    std::vector<float> nearest(4, 1e9f);
    Vec3 last = d.pose().position();
    Vec3 last_forward = d.pose().forward();
    float worst_step = 0, worst_turn = 0, worst_off = 0;
    for (int i = 0; i < 60 * 60; ++i) {
        d.f.frames(1);
        Vec3 p = d.pose().position();
        worst_step = std::max(worst_step, distance(p, last));
        worst_turn = std::max(
            worst_turn,
            std::acos(std::clamp(dot(d.pose().forward(), last_forward), -1.0f, 1.0f)) * kRadToDeg);
        worst_off = std::max(worst_off, off_square(p));
        for (std::size_t k = 0; k < 4; ++k)
            nearest[k] = std::min(nearest[k], distance(p, kSquare[k]));
        if (d.car().target() != targets.back()) targets.push_back(d.car().target());
        last = p;
        last_forward = d.pose().forward();
    }
    // 60 s at 6 m/s is over two laps of 160 m: the waypoints come round in order.
    ASSERT_GE(targets.size(), 9u);
    for (std::size_t i = 1; i < targets.size(); ++i)
        EXPECT_EQ(targets[i], (targets[i - 1] + 1) % 4);
    for (float n : nearest) EXPECT_LE(n, 2.0f);
    // A frame of 1/60 s holds at most one 0.02 s step.
    EXPECT_LE(worst_step, 6 * 0.02f + 1e-4f);
    EXPECT_LE(worst_turn, 90 * 0.02f + 1e-2f);
    EXPECT_LT(worst_off, 6.0f);  // corners are cut, the road is kept
    EXPECT_EQ(d.pose().position().y, 0);
    EXPECT_NEAR(d.pose().up().y, 1, 1e-5);
}

TEST(WaypointFollower, ARouteThatDoesNotLoopEndsAtItsLastWaypoint) {
    Drive d(R"("speed": 8, "loop": false)");
    ASSERT_TRUE(d.f.run_until([&] { return d.car().finished(); }, 60));
    EXPECT_LE(distance(d.pose().position(), kSquare.back()), 1.5f);
    const Vec3 end = d.pose().position();
    d.f.run_for(3);
    EXPECT_EQ(d.pose().position(), end);
    EXPECT_EQ(d.car().current_speed(), 0);
}

TEST(WaypointFollower, WaitingStopsAtTheCurrentWaypointUntilCleared) {
    Drive d(R"("speed": 5)");
    d.f.run_for(2);
    d.car().set_waiting(true);
    d.f.run_for(10);
    EXPECT_EQ(d.car().target(), 0);
    EXPECT_EQ(d.car().current_speed(), 0);
    EXPECT_LE(distance(d.pose().position(), kSquare[0]), 1.5f);
    EXPECT_NEAR(d.pose().forward().z, 1, 1e-4);  // stood still, did not turn round
    d.car().set_waiting(false);
    d.f.run_for(3);
    EXPECT_EQ(d.car().target(), 1);
    EXPECT_GT(d.pose().position().x, 3);
}

TEST(WaypointFollower, ASpeedChangeBrakesAndAcceleratesAtTheAgentsRate) {
    Drive d(R"("speed": 5, "acceleration": 8)");
    d.f.run_for(2);
    ASSERT_NEAR(d.car().current_speed(), 5, 1e-4);
    const float z = d.pose().position().z;
    d.car().set_speed(0);
    d.f.run_for(2);
    EXPECT_EQ(d.car().current_speed(), 0);
    // 5 m/s at 8 m/s^2 takes 1.56 m to stop.
    EXPECT_NEAR(d.pose().position().z - z, 25.0f / 16, 0.15f);
    d.car().set_speed(8);
    d.f.run_for(0.5);
    EXPECT_NEAR(d.car().current_speed(), 4, 0.2f);
    d.f.run_for(1);
    EXPECT_NEAR(d.car().current_speed(), 8, 1e-4);
    d.car().set_speed(-3);
    EXPECT_EQ(d.car().speed(), 0);
}

TEST(WaypointFollower, StandsStillWhileTheGameIsPaused) {
    Drive d(R"("speed": 5)");
    d.f.run_for(1);
    d.f.runtime->time().set_scale(0);
    const Vec3 p = d.pose().position();
    d.f.run_for(3);
    EXPECT_EQ(d.pose().position(), p);
}

}  // namespace
}  // namespace cb::test
