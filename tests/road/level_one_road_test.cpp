// Pick-and-drop level 1 in the shipped level scene with the road content spliced in, driven
// with the real bus and physics: over the rumble strips to the toll plaza, through the
// junction with the cross traffic, through the railway crossing, to the arrival.
#include <gtest/gtest.h>

#include "level/gameplay.h"
#include "platform/animator.h"
#include "platform/haptics.h"
#include "platform/minimap.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "road/road_content.h"
#include "road/road_fixture.h"
#include "road/toool.h"
#include "road/train.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

struct LevelOne {
    LevelOne() : f(spliced_gameplay(), road_asset_tables()) {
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
        return drive(-1, [this] { return bus().speed_kmh() < 0.5f; }, seconds);
    }
    std::vector<WaypointFollower*> cars() {
        std::vector<WaypointFollower*> out;
        for (int i = 1; i <= 4; ++i) out.push_back(&f.get<WaypointFollower>("trafic/car" + std::to_string(i)));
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
    ASSERT_TRUE(l.drive(1, [&] { return l.held(); }, 40)) << "the bus never reached the plaza; z " << l.z();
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
    ASSERT_TRUE(l.drive(1, [&] { return l.z() > 140; }, 20)) << "z " << l.z();
    EXPECT_NEAR(l.f.get<Animator>("road_toll/plaza4/barrier").time(), 1.5, 1e-9);  // fully up
    EXPECT_FALSE(l.f.get<MinimapMarker>("levels/pk_level1/route2/marker").visible());
}

TEST(LevelOneRoad, TheCrossTrafficWaitsForTheBusInTheJunctionAndGoesOnAfterIt) {
    LevelOne l;
    ASSERT_TRUE(l.drive(1, [&] { return l.held(); }, 40));
    AdsManager_shared::r_count = 2;  // a toll pass, to be quick
    l.f.frames(2);
    ASSERT_TRUE(l.drive(1, [&] { return l.z() > 196; }, 30));
    ASSERT_TRUE(l.stop());
    // Standing across both lanes of the cross road: every car that comes halts short of it.
    bool any_halted = false;
    for (int i = 0; i < 60 * 40 && !any_halted; ++i) {
        l.f.frames(1);
        for (auto* c : l.cars()) any_halted = any_halted || c->waiting();
    }
    ASSERT_TRUE(any_halted) << "no car came to the junction in 40 s";
    l.f.run_for(3);
    const Vec3 bus = l.f.at("Bus").transform().position();
    for (auto* c : l.cars()) {
        Vec3 p = c->transform().position();
        if (c->waiting()) {
            EXPECT_GT(std::abs(p.x - bus.x), 2.5f) << "a car stands in the bus";
        }
    }
    EXPECT_LT(distance(l.f.at("Bus").transform().position(), bus), 0.05f) << "the bus was pushed";
    ASSERT_TRUE(l.drive(1, [&] { return l.z() > 225; }, 20));
    l.f.run_for(2);
    for (auto* c : l.cars()) EXPECT_FALSE(c->waiting());
}

TEST(LevelOneRoad, TheCrossingHoldsTheTrainTwentySecondsThenRaisesTheArms) {
    LevelOne l;
    ASSERT_TRUE(l.drive(1, [&] { return l.held(); }, 40));
    AdsManager_shared::r_count = 2;
    l.f.frames(2);
    ASSERT_TRUE(l.drive(1, [&] { return l.f.shown("road_crossing/train"); }, 60)) << "z " << l.z();
    const double crossed = l.f.runtime->time().real_time();
    EXPECT_TRUE(l.f.shown("m_env"));  // level 1 shows the scenery again at the crossing
    EXPECT_FALSE(l.f.shown("road_crossing/stp_8"));
    ASSERT_TRUE(l.stop());
    EXPECT_LT(l.z() + 6.5f, 283);  // short of the arms
    l.f.run_for(crossed + 19.5 - l.f.runtime->time().real_time());
    EXPECT_TRUE(l.f.shown("road_crossing/train"));
    l.f.run_for(1);
    EXPECT_FALSE(l.f.shown("road_crossing/train"));
    EXPECT_TRUE(l.f.get<Animator>("road_crossing/b1").enabled());
    l.f.run_for(2);
    EXPECT_FALSE(l.f.get<Animator>("road_crossing/b1").enabled());
    EXPECT_FALSE(l.f.get<Animator>("road_crossing/b2").enabled());

    ASSERT_TRUE(l.drive(1, [&] { return l.f.get<RigidBody>("Bus").is_kinematic(); }, 60)) << "never arrived; z " << l.z();
    l.f.run_for(6.1);
    EXPECT_TRUE(l.f.shown("Canvas/pk_cmpltpanel"));
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(l.f.get<MinimapMarker>("levels/pk_level1/route" + std::to_string(k) + "/marker").visible()) << k;
}

}  // namespace
}  // namespace cb::test
