// Traffic halts behind "backcube" markers and drives on when they leave, on waypoint and
// spline routes, through real trigger contacts of moving kinematic vehicles.
#include "road/traffic_halts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio.h"
#include "platform/traffic.h"
#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

constexpr float kCarHalfLength = 2;
constexpr float kBusHalfLength = 5;

// A street along +Z with a junction at z = 60, where the bus waits in the lane.
const std::vector<Vec3> kStreet = {{0, 0.75f, 20}, {0, 0.75f, 100}, {0, 0.75f, 160}};
constexpr Vec3 kBusAtJunction{0, 1.5f, 60};

struct Street {
    explicit Street(const std::vector<std::string>& objects) : f(scene(objects)) { f.enter(); }
    WaypointFollower& follower(const std::string& car) { return f.get<WaypointFollower>(car); }
    SplineFollower& spline(const std::string& car) { return f.get<SplineFollower>(car); }
    float z(const std::string& path) { return f.at(path).transform().position().z; }
    // Moves a kinematic object along +Z at `speed` for `seconds`.
    void drive(const std::string& path, float speed, double seconds) {
        Transform& t = f.at(path).transform();
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
            t.set_position(t.position() + Vec3{0, 0, speed / 60});
            f.frames(1);
        }
    }
    // Slides a kinematic object by `by` over `seconds`, as a moving vehicle would go.
    void slide(const std::string& path, Vec3 by, double seconds = 0.5) {
        Transform& t = f.at(path).transform();
        const int n = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i) {
            t.set_position(t.position() + by / static_cast<float>(n));
            f.frames(1);
        }
    }
    RoadFixture f;
};

TEST(TrafficHalts, TrafficHaltsBehindTheBusAtAJunctionAndDrivesOnWhenItMovesAway) {
    Street s({route("street", kStreet), waypoint_car("car", {0, 0.75f, 0}, "street", 3, 5),
              bus(kBusAtJunction)});
    WaypointFollower& car = s.follower("car");
    ASSERT_TRUE(s.f.run_until([&] { return car.waiting(); }, 20)) << "the car never halted";
    EXPECT_EQ(car.speed(), 0);
    s.f.run_for(5);
    EXPECT_EQ(car.current_speed(), 0);
    const float gap = (kBusAtJunction.z - kBusHalfLength) - (s.z("car") + kCarHalfLength);
    EXPECT_GT(gap, 0.5f) << "the car ran into the bus";
    EXPECT_LT(gap, 4.0f) << "the car stopped far short of the bus";

    // The bus drives on through the junction, faster than the traffic; the car follows at 5.
    s.drive("Bus", 8, 1);
    EXPECT_FALSE(car.waiting());
    EXPECT_EQ(car.speed(), traficstop::kSpeedAfterHalt);
    s.drive("Bus", 8, 12);
    EXPECT_GT(s.z("car"), 100);
    EXPECT_FALSE(car.waiting());
    EXPECT_NEAR(car.current_speed(), 5, 1e-3);
}

TEST(TrafficHalts, TrafficQueuesBehindTheVehicleInFrontAndLeavesInTurn) {
    Street s({route("street", kStreet), waypoint_car("first", {0, 0.75f, 0}, "street", 3, 5),
              waypoint_car("second", {0, 0.75f, -15}, "street", 3, 5), bus(kBusAtJunction)});
    WaypointFollower& first = s.follower("first");
    WaypointFollower& second = s.follower("second");
    ASSERT_TRUE(s.f.run_until([&] { return first.waiting() && second.waiting(); }, 30));
    s.f.run_for(3);
    EXPECT_EQ(second.current_speed(), 0);
    EXPECT_GT((s.z("first") - kCarHalfLength) - (s.z("second") + kCarHalfLength), 0.5f);

    // The first car goes as soon as the bus's marker has left its volume, the second only
    // when the first car's marker has left its own.
    int first_went = -1, second_went = -1;
    Transform& bus = s.f.at("Bus").transform();
    for (int i = 0; i < 60 * 15; ++i) {
        bus.set_position(bus.position() + Vec3{0, 0, 8.0f / 60});
        s.f.frames(1);
        if (first_went < 0 && !first.waiting()) first_went = i;
        if (second_went < 0 && !second.waiting()) second_went = i;
    }
    ASSERT_GE(first_went, 0);
    EXPECT_GT(second_went, first_went);
    EXPECT_GT(s.z("second"), 100);
    EXPECT_GT(s.z("first") - kCarHalfLength, s.z("second") + kCarHalfLength);
}

TEST(TrafficHalts, ASplineVehicleHaltsAndGoesOnAtTheSpeedItHad) {
    Street s({route("street", {{0, 0.75f, 0}, {0, 0.75f, 50}, {0, 0.75f, 100}, {0, 0.75f, 160}}),
              spline_car("car", {0, 0.75f, 0}, "street", 4, 6), bus(kBusAtJunction)});
    SplineFollower& car = s.spline("car");
    ASSERT_TRUE(s.f.run_until([&] { return car.paused(); }, 20));
    const float halted_at = s.z("car");
    s.f.run_for(5);
    EXPECT_EQ(s.z("car"), halted_at);
    EXPECT_GT((kBusAtJunction.z - kBusHalfLength) - (halted_at + kCarHalfLength), 0.5f);

    s.drive("Bus", 8, 1);
    EXPECT_FALSE(car.paused());
    const float z0 = s.z("car");
    s.drive("Bus", 8, 1);
    EXPECT_NEAR(s.z("car") - z0, 6, 0.2);
}

// Two markers in one volume: the first to leave sets the vehicle going, on both kinds.
TEST(TrafficHalts, TheFirstMarkerToLeaveResumesTheVehicle) {
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline ? "spline" : "waypoints");
        Street s({route("street", kStreet),
                  spline ? spline_car("car", {0, 0.75f, 20}, "street", 3, 5)
                         : waypoint_car("car", {0, 0.75f, 0}, "street", 3, 5),
                  marker("m1", "backcube", {-0.4f, 0.75f, 40}),
                  marker("m2", "backcube", {0.4f, 0.75f, 40})});
        auto halted = [&] {
            return spline ? s.spline("car").paused() : s.follower("car").waiting();
        };
        ASSERT_TRUE(s.f.run_until(halted, 20));
        s.f.run_for(1);
        s.slide("m1", {-6, 0, 0});
        EXPECT_FALSE(halted());
        const float z0 = s.z("car");
        s.f.run_for(1);
        EXPECT_GT(s.z("car"), z0 + 1);
    }
}

TEST(TrafficHalts, AWaypointVehicleResumesAtFiveWhateverItsRouteSpeed) {
    Street s({route("street", kStreet), waypoint_car("car", {0, 0.75f, 0}, "street", 3, 8),
              marker("m", "backcube", {0, 0.75f, 50})});
    WaypointFollower& car = s.follower("car");
    s.f.run_for(4);
    EXPECT_NEAR(car.current_speed(), 8, 1e-3);
    ASSERT_TRUE(s.f.run_until([&] { return car.waiting(); }, 10));
    s.slide("m", {-6, 0, 0});
    EXPECT_EQ(car.speed(), 5);
    s.f.run_for(5);
    EXPECT_NEAR(car.current_speed(), 5, 1e-3);
}

TEST(TrafficHalts, OtherTagsNeitherHaltNorResume) {
    // A "Player" box and a "rock" strip in the lane: the car drives through both.
    {
        Street s({route("street", kStreet), waypoint_car("car", {0, 0.75f, 0}, "street", 3, 5),
                  marker("p", "Player", {0, 0.75f, 30}), marker("r", "rock", {0, 0.75f, 40})});
        ASSERT_TRUE(s.f.run_until([&] { return s.z("car") > 50; }, 20));
        EXPECT_FALSE(s.follower("car").waiting());
        EXPECT_NEAR(s.follower("car").current_speed(), 5, 1e-3);
    }
    // Halted by a marker with a "Player" box also in the volume: the box leaving changes
    // nothing.
    {
        Street s({route("street", kStreet), waypoint_car("car", {0, 0.75f, 0}, "street", 3, 5),
                  marker("m", "backcube", {0, 0.75f, 40}), marker("p", "Player", {0, 0.75f, 200})});
        WaypointFollower& car = s.follower("car");
        ASSERT_TRUE(s.f.run_until([&] { return car.waiting(); }, 20));
        s.slide("p", {0, 0, s.z("car") + 4 - 200}, 0.1);
        s.f.run_for(1);
        s.slide("p", {-6, 0, 0});
        s.f.run_for(2);
        EXPECT_TRUE(car.waiting());
        EXPECT_EQ(car.current_speed(), 0);
    }
}

// Held by the bus the driver honks after kHornAfter seconds and again every kHornEvery; held
// by another vehicle, or once going again, the horn stays quiet.
TEST(TrafficHalts, TrafficHeldByTheBusHonksAndTrafficHeldByTrafficWaitsQuietly) {
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline ? "spline" : "waypoints");
        std::vector<std::string> objects = {route("street", kStreet), bus(kBusAtJunction)};
        objects.push_back(spline ? spline_car("first", {0, 0.75f, 20}, "street", 3, 5)
                                 : waypoint_car("first", {0, 0.75f, 0}, "street", 3, 5));
        if (!spline) objects.push_back(waypoint_car("second", {0, 0.75f, -15}, "street", 3, 5));
        Street s(objects);
        AudioSource& first = s.f.get<AudioSource>("first/sensor");
        auto held = [&](const std::string& car) {
            return spline ? s.spline(car).paused() : s.follower(car).waiting();
        };
        ASSERT_TRUE(s.f.run_until([&] { return held("first"); }, 30));
        s.f.run_for(kHornAfter - 0.2);
        EXPECT_EQ(first.play_count(), 0u);
        s.f.run_for(0.4);
        EXPECT_EQ(first.play_count(), 1u);
        EXPECT_TRUE(first.is_playing());
        s.f.run_for(kHornEvery);
        EXPECT_EQ(first.play_count(), 2u);
        if (!spline) {
            ASSERT_TRUE(held("second"));
            EXPECT_EQ(s.f.get<AudioSource>("second/sensor").play_count(), 0u)
                << "held by the first car, not by the bus";
        }

        // The bus drives away, faster than the traffic follows.
        s.drive("Bus", 8, 1);
        ASSERT_FALSE(held("first"));
        s.drive("Bus", 8, kHornEvery + 1);
        EXPECT_EQ(first.play_count(), 2u) << "going again";
    }
}

}  // namespace
}  // namespace cb::test
