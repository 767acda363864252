// The spline follower: a smooth curve through the waypoints at an even speed, closed or
// open, with timed and untimed pauses and resume.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/traffic.h"
#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

const std::vector<Vec3> kLoop = {{0, 0, 0}, {0, 0, 40}, {30, 2, 50}, {50, 0, 20}, {30, 0, -10}};

struct Ride {
    Ride(const std::vector<Vec3>& points, const std::string& settings)
        : f(scene({route("route", points),
                   R"({"name": "car", "components": [{"type": "SplineFollower", "waypoints": )" +
                       route_refs("route", points.size()) + ", " + settings + "}]}"})) {
        f.enter();
    }
    SplineFollower& car() { return f.get<SplineFollower>("car"); }
    Vec3 at() { return f.at("car").transform().position(); }
    RoadFixture f;
};

TEST(SplineFollower, AClosedCurvePassesEveryWaypointAtAnEvenSpeedFacingAlongIt) {
    Ride r(kLoop, R"("speed": 6, "closed": true)");
    const float length = r.car().length();
    ASSERT_GT(length, 150);
    std::vector<float> nearest(kLoop.size(), 1e9f);
    Vec3 last = r.at();
    float slowest = 1e9f, fastest = 0, worst_facing = 1;
    const int frames = static_cast<int>(length / 6 * 60) + 60;
    for (int i = 0; i < frames; ++i) {
        const float d0 = r.car().distance();
        r.f.frames(1);
        Vec3 p = r.at();
        for (std::size_t k = 0; k < kLoop.size(); ++k)
            nearest[k] = std::min(nearest[k], distance(p, kLoop[k]));
        float moved = distance(p, last);
        float along = r.car().distance() - d0;
        if (along < 0) along += length;  // round the end of the loop
        if (along > 0) {
            slowest = std::min(slowest, moved / along);
            fastest = std::max(fastest, moved / along);
            worst_facing = std::min(
                worst_facing, dot(r.f.at("car").transform().forward(), (p - last).normalized()));
        }
        last = p;
    }
    for (float n : nearest) EXPECT_LT(n, 0.07f);  // within half a step of each waypoint
    // Straight-line moves against the distance along the curve: the same to within a few
    // per cent, so the speed along the curve is even.
    EXPECT_GT(slowest, 0.97f);
    EXPECT_LT(fastest, 1.01f);
    EXPECT_GT(worst_facing, 0.98f);
}

TEST(SplineFollower, AnOpenCurveStopsAtItsLastWaypoint) {
    Ride r({{0, 0, 0}, {0, 0, 20}, {20, 0, 30}}, R"("speed": 10, "closed": false)");
    r.f.run_for(r.car().length() / 10 + 1);
    EXPECT_LT(distance(r.at(), {20, 0, 30}), 1e-3f);
    const Vec3 end = r.at();
    r.f.run_for(2);
    EXPECT_EQ(r.at(), end);
}

TEST(SplineFollower, StartsWhereItsDistanceSaysAndCarriesOnRound) {
    Ride r(kLoop, R"("speed": 5, "closed": true, "distance": 40)");
    EXPECT_LT(distance(r.at(), r.car().point_at(40)), 0.2f);
    r.f.run_for(r.car().length() / 5);
    EXPECT_LT(distance(r.at(), r.car().point_at(40)), 0.2f);
}

// Pauses: untimed until resume, timed in game time, each replacing the one in progress.
TEST(SplineFollower, PausesAndResumes) {
    struct Step {
        double at;       // seconds after the ride started
        const char* op;  // "pause N", "resume", "scale N" or "" (only check)
        bool moving;     // whether it moves in the 0.1 s after `at`
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"untimed", {{1, "pause 0", false}, {11, "", false}, {12, "resume", true}}},
        {"timed", {{1, "pause 1.5", false}, {2.35, "", false}, {2.6, "", true}}},
        {"untimed replaces timed",
         {{1, "pause 1.5", false}, {1.5, "pause 0", false}, {4, "", false}, {5, "resume", true}}},
        {"timed replaces timed",
         {{1, "pause 3", false}, {1.5, "pause 1", false}, {2.35, "", false}, {2.6, "", true}}},
        {"a timed pause waits in game time",
         {{1, "pause 1", false},
          {1.5, "scale 0", false},
          {4, "scale 1", false},
          {4.35, "", false},
          {4.6, "", true}}},
        {"resume after a timed pause ended", {{1, "pause 0.5", false}, {2, "resume", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ride r(kLoop, R"("speed": 5, "closed": true)");
        const double t0 = r.f.runtime->time().real_time();
        for (const Step& s : c.steps) {
            r.f.run_for(t0 + s.at - r.f.runtime->time().real_time());
            std::string op = s.op;
            if (op.rfind("pause ", 0) == 0) r.car().pause(std::stod(op.substr(6)));
            if (op == "resume") r.car().resume();
            if (op.rfind("scale ", 0) == 0) r.f.runtime->time().set_scale(std::stod(op.substr(6)));
            const Vec3 before = r.at();
            const float d_before = r.car().distance();
            r.f.run_for(0.1);
            SCOPED_TRACE(testing::Message() << "at " << s.at << " s");
            EXPECT_EQ(distance(r.at(), before) > 0, s.moving);
            if (s.moving && op == "resume") {
                // On from where it stood, at the speed it had.
                EXPECT_NEAR(r.car().distance() - d_before, 0.5f, 0.06f);
            }
        }
    }
}

}  // namespace
}  // namespace cb::test
