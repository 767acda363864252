// Pick-and-drop level 1 in the shipped level scene, driven with the real bus and physics:
// over the rumble strips to the toll plaza, through the junction with the cross traffic,
// through the railway crossing, to the arrival.
#include <gtest/gtest.h>

#include "level/gameplay.h"
#include "platform/animator.h"
#include "platform/haptics.h"
#include "platform/minimap.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "road/road_fixture.h"
#include "road/toool.h"
#include "road/train.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

struct LevelOne {
    LevelOne() : f(RoadFixture::kShipped) {
        mainmanu_shared::formode = 1;
        mainmanu_shared::pk_levelno = 1;
        f.store.set("coins", 300);
        f.enter(true);
        BusController& b = bus();
        b.set_engine_running(true);
        b.set_gear_direction(0);
    }
    BusController& bus() { return f.get<BusController>("Bus"); }
    float z() { return f.at("Bus").transform().position().z; }
    bool held() { return f.get<RigidBody>("Bus").is_kinematic(); }
    // The game controller's pedals: throttle above 0, brake below.
    void pedal(float amount) {
        auto& axes = f.runtime->input_state().axes;
        axes["Throttle"] = std::max(0.0f, amount);
        axes["Brake"] = std::max(0.0f, -amount);
    }
    // Drives (or brakes) until `done`, at most `seconds`.
    bool drive(float amount, const std::function<bool()>& done, double seconds) {
        pedal(amount);
        bool ok = f.run_until(done, seconds);
        pedal(0);
        return ok;
    }
    bool stop(double seconds = 10) {
        return drive(
            -1, [this] { return bus().speed_kmh() < 0.5f; }, seconds);
    }
    std::vector<WaypointFollower*> cars() {
        std::vector<WaypointFollower*> out;
        for (int i = 1; i <= 4; ++i)
            out.push_back(&f.get<WaypointFollower>("trafic/car" + std::to_string(i)));
        return out;
    }
    RoadFixture f;
};

TEST(LevelOneRoad, TheContentLoadsWithEveryReferenceBound) {
    LevelOne l;
    EXPECT_TRUE(l.f.device().error_log().empty()) << l.f.device().error_log().front();
    EXPECT_TRUE(l.f.shown("levels/pk_level1/toll"));
    EXPECT_FALSE(l.f.shown("road_crossing/train"));
    EXPECT_FALSE(l.f.shown("road_ui/tool_panel"));
    EXPECT_EQ(AdsManager_shared::r_count, 1);
}

TEST(LevelOneRoad, OverTheRumbleStripsToTheTollPlazaAndThroughByPaying) {
    LevelOne l;
    ASSERT_TRUE(l.drive(
        1, [&] { return l.held(); }, 40))
        << "the bus never reached the plaza; z " << l.z();
    EXPECT_TRUE(l.f.shown("road_ui/tool_panel"));
    EXPECT_LT(l.z(), 118);  // held at the volume, short of the barrier at 125
    EXPECT_EQ(l.f.get<Haptics>("Bus").selections(), 3);
    EXPECT_EQ(l.f.get<AudioSource>("road_rumble/rumble_sound").play_count(), 3u);
    EXPECT_FALSE(l.f.get<MinimapMarker>("levels/pk_level1/route1/marker").visible());
    EXPECT_TRUE(l.f.get<MinimapMarker>("levels/pk_level1/route2/marker").visible());

    l.f.get<toool>("Bus").coin();
    l.f.run_for(2.1);
    EXPECT_FALSE(l.held());
    EXPECT_TRUE(l.f.get<Animator>("road_toll/plaza4/barrier").enabled());
    EXPECT_EQ(l.f.store.get("coins"), 200);
    // Off at once: a bus released by the paid wait and then left standing for 2 s falls
    // asleep in the physics world and no longer drives.
    ASSERT_TRUE(l.drive(
        1, [&] { return l.z() > 140; }, 20))
        << "z " << l.z();
    EXPECT_NEAR(l.f.get<Animator>("road_toll/plaza4/barrier").time(), 1.5, 1e-9);  // fully up
    EXPECT_FALSE(l.f.get<MinimapMarker>("levels/pk_level1/route2/marker").visible());
}

// Put in the lane of the cross road ahead of a car: the car halts behind the bus, short of it,
// and goes on when the bus drives away.
TEST(LevelOneRoad, ACarOnTheCrossRoadHaltsBehindTheBusAndGoesOnWhenItDrivesAway) {
    LevelOne l;
    WaypointFollower& car = l.f.get<WaypointFollower>("trafic/car1");
    const Quat west = Quat::angle_axis(-90, Vec3::up());
    Transform& t = l.f.at("Bus").transform();
    t.set_position(l.bus().object_position_for({80, 0, 197}, west));
    t.set_rotation(west);
    ASSERT_TRUE(l.f.run_until([&] { return car.waiting(); }, 20)) << "the car never halted";
    l.f.run_for(3);
    EXPECT_EQ(car.current_speed(), 0);
    const float bus_back = l.bus().origin().x + 6.5f;
    const float car_front = car.transform().position().x - 2.2f;
    EXPECT_GT(car_front - bus_back, 0.3f) << "the car ran into the bus";
    EXPECT_LT(car_front - bus_back, 6.0f) << "the car stopped far short of the bus";
    // The bus was not pushed.
    EXPECT_NEAR(l.bus().origin().z, 197, 0.05f);

    ASSERT_TRUE(l.drive(
        1, [&] { return !car.waiting(); }, 10));
    EXPECT_EQ(car.speed(), 5);
    l.drive(
        1, [] { return false; }, 3);
    EXPECT_GT(car.current_speed(), 4.9f);
}

TEST(LevelOneRoad, TheCrossingHoldsTheTrainTwentySecondsThenRaisesTheArms) {
    LevelOne l;
    ASSERT_TRUE(l.drive(
        1, [&] { return l.held(); }, 40));
    AdsManager_shared::r_count = 2;
    l.f.frames(2);
    ASSERT_TRUE(l.drive(
        1, [&] { return l.f.shown("road_crossing/train"); }, 60))
        << "z " << l.z();
    const double crossed = l.f.runtime->time().real_time();
    EXPECT_TRUE(l.f.shown("m_env"));  // level 1 shows the scenery again at the crossing
    EXPECT_FALSE(l.f.shown("road_crossing/stp_8"));
    ASSERT_TRUE(l.stop());
    EXPECT_LT(l.z() + 6.5f, 313);  // short of the arms
    l.f.run_for(crossed + 19.5 - l.f.runtime->time().real_time());
    EXPECT_TRUE(l.f.shown("road_crossing/train"));
    l.f.run_for(1);
    EXPECT_FALSE(l.f.shown("road_crossing/train"));
    EXPECT_TRUE(l.f.get<Animator>("road_crossing/b1").enabled());
    l.f.run_for(2);
    EXPECT_FALSE(l.f.get<Animator>("road_crossing/b1").enabled());
    EXPECT_FALSE(l.f.get<Animator>("road_crossing/b2").enabled());

    ASSERT_TRUE(l.drive(
        1, [&] { return l.f.get<RigidBody>("Bus").is_kinematic(); }, 60))
        << "never arrived; z " << l.z();
    l.f.run_for(6.1);
    EXPECT_TRUE(l.f.shown("Canvas/pk_cmpltpanel"));
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(
            l.f.get<MinimapMarker>("levels/pk_level1/route" + std::to_string(k) + "/marker")
                .visible())
            << k;
}

}  // namespace
}  // namespace cb::test
