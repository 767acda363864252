/*
 * Drives a bus through whole manoeuvres in a small Bullet world and checks what comes out:
 * standing still, accelerating, braking, steering, hitting walls, being teleported or frozen, and
 * repeating a run bit for bit. A test builds a BusWorld of its own, adds a bus, sets inputs,
 * advances time with step() or run(seconds), then reads pose and speed back, so no state passes
 * between tests. Inputs stay set until they are written again, so throttle, gear and brakes left
 * by one stage of a test carry into the next. The bus heads along its own +Z with +X to its right,
 * and its origin lies at road level.
 */
#include "vehicle/bus_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vehicle/bus_world.h"
#include "vehicle/stopping_distance.h"

namespace cb::test {
namespace {

constexpr float kDegPerRad = 57.29578f;

// Names each case of a table after its `name`.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest accepts letters, digits and underscores here and wants the names in one suite to
    // differ, so a table row must not use spaces or dashes or reuse a name.
    return param.param.name;
}

// Angle between two rotations, degrees; through the sine, which stays exact for the tiny
// angles a standing bus turns through (the cosine loses them to rounding).
float rotation_drift_deg(const btTransform& a, const btTransform& b) {
    // The turn that takes a to b, so the result does not depend on which way either of them faces.
    const btQuaternion d = a.getRotation().inverse() * b.getRotation();
    // The vector part of a unit quaternion has length sin(angle / 2). For a turn of 0.005 degrees
    // the cosine of the half angle is 1 - 1e-9, which a float rounds to 1, while the sine is
    // 4.4e-5 and keeps its digits.
    const float s = btVector3(d.x(), d.y(), d.z()).length();
    // q and -q are the same rotation; dropping the sign of w picks the shorter way round, so the
    // result lies between 0 and 180 degrees.
    return 2 * std::atan2(s, std::fabs(d.w())) * kDegPerRad;
}

// Displacement along the bus's heading at `start`.
float travelled(const BusPhysics& bus, const btTransform& start) {
    // Column 2 of the basis is the bus's own Z axis in world space. The result is signed: negative
    // after reversing or rolling back, and sideways movement adds nothing to it.
    return (bus.transform().getOrigin() - start.getOrigin()).dot(start.getBasis().getColumn(2));
}

// Full throttle in drive until the bus reaches `kmh`; false if it never does.
bool drive_up_to(BusWorld& w, BusPhysics& bus, float kmh, float max_seconds = 120) {
    // Leaves the engine running, drive selected and the throttle closed; callers that want to keep
    // pulling must open the throttle again. Steering and brakes are left as they were.
    bus.set_engine_running(true);
    bus.set_gear_direction(0);
    bus.set_throttle(1);
    // The limit is in simulated time: with 0.02 s steps, 120 s allow 6000 of them. Speed is looked
    // at before a step, so a bus already fast enough is not stepped at all.
    for (long i = std::lround(max_seconds / kStep); i > 0; --i) {
        if (bus.forward_speed_kmh() >= kmh) break;
        w.step();
    }
    bus.set_throttle(0);
    // Read again because the last permitted step may be the one that reached the speed.
    return bus.forward_speed_kmh() >= kmh;
}

// A wheel's steer angle against the body, degrees, + right; read off its axle, which its
// rolling does not turn.
float wheel_steer_deg(const BusPhysics& bus, int wheel) {
    // The transpose of a rotation matrix is its inverse, so this brings the wheel's X axis from
    // world space into the body's frame and takes the bus's own heading out of the angle.
    const btVector3 axle =
        bus.transform().getBasis().transpose() * bus.wheel_transform(wheel).getBasis().getColumn(0);
    // A turn by a about +Y sends the X axis to (cos a, 0, -sin a), hence the minus. At 30 degrees
    // right the axle is (0.866, 0, -0.5), and atan2(0.5, 0.866) gives +30.
    return std::atan2(-axle.z(), axle.x()) * kDegPerRad;
}

// Leading edge of the bus's body along `normal`: the largest of its eight corners.
float leading_edge(const BusPhysics& bus, const btVector3& normal) {
    // The corners are laid out from the bus's origin, which is in the middle of its length and
    // width at road level; the body starts at the ground clearance, not at zero.
    const BusDesign& s = bus.design();
    const btTransform t = bus.transform();
    // Projections on the normal can be negative, so the search cannot start from zero.
    float best = -std::numeric_limits<float>::infinity();
    for (float x : {-0.5f * s.width_m, 0.5f * s.width_m})
        for (float y : {s.ground_clearance_m, s.height_m})
            for (float z : {-0.5f * s.length_m, 0.5f * s.length_m})
                best = std::max(best, normal.dot(t * btVector3(x, y, z)));
    return best;
}

// --- Standing still -------------------------------------------------------------------------

struct RestCase {
    const char* name;
    BusDesign design;
    float slope_deg;  // + falls away ahead of the bus
    // Used unrotated as the bus's origin, while only the orientation follows the slope. The sloped
    // cases therefore keep to the world origin, where the road surface passes through.
    btVector3 start;
    bool engine_running;
    // 0 is drive, 1 neutral and 2 reverse, as in the other tables.
    int gear;
};

class StandingStill : public ::testing::TestWithParam<RestCase> {};

// The classic raycast-vehicle faults: creeping on flat ground, sliding down a slope,
// suspension that never settles, drift of the heading. Each case stands 30 s untouched.
TEST_P(StandingStill, StaysPutForThirtySeconds) {
    const RestCase& c = GetParam();
    BusWorld w(c.slope_deg);
    BusPhysics& bus = w.add_bus(c.design, btTransform(w.ground_rotation(), c.start));
    bus.set_engine_running(c.engine_running);
    bus.set_gear_direction(c.gear);
    // Two reference poses are kept: this one, before the first step, bounds the whole 33 s
    // including the settling, and `settled` bounds the last 30 s far more tightly.
    const btTransform spawned = bus.transform();
    w.run(3);
    const btTransform settled = bus.transform();
    w.run(30);
    const btTransform end = bus.transform();

    EXPECT_LT((end.getOrigin() - spawned.getOrigin()).length(), 0.01f);
    // On a slope the load moves to the lower axle and the body pitches a little on its
    // springs; on the flat it stays as placed.
    EXPECT_LT(rotation_drift_deg(end, spawned), c.slope_deg == 0 ? 0.005f : 0.25f);
    // Once settled it does not move at all: no creep, no jitter.
    EXPECT_LT((end.getOrigin() - settled.getOrigin()).length(), 0.001f);
    EXPECT_LT(rotation_drift_deg(end, settled), 0.005f);
    EXPECT_LT(bus.speed_kmh(), 0.01f);
    EXPECT_TRUE(bus.holding());
    // A bus lying on its body could be just as still, so ground contact is asked of the wheels one
    // by one.
    for (int i = 0; i < bus.wheel_count(); ++i) EXPECT_TRUE(bus.wheel_on_ground(i)) << i;
}

// The idling rows require that a running engine in gear does not creep without throttle. Positive
// slopes fall away ahead of the bus and negative ones rise.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandingStill,
    ::testing::Values(
        RestCase{"flat_engine_off", BusDesign::city_bus(), 0, {0, 0, 0}, false, 0},
        RestCase{"flat_idling_in_drive", BusDesign::city_bus(), 0, {0, 0, 0}, true, 0},
        RestCase{"flat_idling_in_reverse", BusDesign::city_bus(), 0, {0, 0, 0}, true, 2},
        RestCase{"flat_neutral", BusDesign::city_bus(), 0, {0, 0, 0}, true, 1},
        // Far out on one big road box, where Bullet's own ray test loses the road.
        RestCase{"far_from_origin", BusDesign::city_bus(), 0, {1200, 0, 1500}, true, 0},
        RestCase{"downhill_6deg", BusDesign::city_bus(), 6, {0, 0, 0}, true, 0},
        RestCase{"uphill_6deg", BusDesign::city_bus(), -6, {0, 0, 0}, true, 0},
        RestCase{"uphill_15deg_neutral", BusDesign::city_bus(), -15, {0, 0, 0}, true, 1},
        RestCase{"six_wheels_flat", BusDesign::tag_axle_bus(), 0, {0, 0, 0}, false, 0},
        RestCase{"six_wheels_downhill_10deg", BusDesign::tag_axle_bus(), 10, {0, 0, 0}, true, 0}),
    case_name<RestCase>);

// --- Driving --------------------------------------------------------------------------------

TEST(BusDriving, AcceleratesGraduallyWithoutJitter) {
    // No gear is chosen here or in several later tests: they rely on a new bus being in drive.
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    bus.set_throttle(1);
    float previous = 0;
    for (int i = 0; i < 50; ++i) {
        w.step();
        // Compared step by step, because a surge and a dip would cancel out in the final speed. A
        // loss of 0.05 km/h in one step is tolerated.
        EXPECT_GE(bus.forward_speed_kmh(), previous - 0.05f) << "step " << i;
        previous = bus.forward_speed_kmh();
    }
    // One second of full throttle: a bus, not a sports car.
    EXPECT_GT(bus.forward_speed_kmh(), 2.0f);
    // Over one second the two bounds stand for a mean acceleration between about 0.6 and 2.8 m/s².
    EXPECT_LT(bus.forward_speed_kmh(), 10.0f);
    // Carries on from the speed already reached. The rpm and gear checks that follow run without
    // another step, so they see the state at 50 km/h.
    EXPECT_TRUE(drive_up_to(w, bus, 50, 30));
    EXPECT_GT(bus.engine_rpm(), bus.design().idle_rpm);
    EXPECT_LE(bus.engine_rpm(), bus.design().max_rpm);
    // At least one upshift has happened; neutral shows as 0 and reverse as -1.
    EXPECT_GE(bus.display_gear(), 2);
}

struct BrakeCase {
    const char* name;
    float from_kmh;
};

class Braking : public ::testing::TestWithParam<BrakeCase> {};

TEST_P(Braking, StopsWithinTyreAndBrakeLimitsThenHolds) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    // An ASSERT, since a stopping distance measured from a lower speed than intended would mean
    // nothing.
    ASSERT_TRUE(drive_up_to(w, bus, GetParam().from_kmh));
    // The run-up ends on the first step at or above the target, so the limits are worked out from
    // the speed really reached.
    const float v0 = bus.forward_speed_kmh();
    const btTransform start = bus.transform();
    bus.set_brake(1);
    // The step count only keeps a bus that fails to stop from looping forever: 1000 steps are 20
    // s, while 78 km/h (21.7 m/s) at the weakest accepted 5.5 m/s² is gone in about 4 s.
    for (int i = 0; i < 1000 && bus.speed_kmh() > 0.01f; ++i) w.step();
    const float distance = travelled(bus, start);
    // No quicker than the tyres allow, no longer than a weak brake would take.
    EXPECT_GT(distance, stopping_distance_m(v0, bus.design().tyre_friction * 9.81f));
    // At constant deceleration the distance is v² / 2a: from 50 km/h, or 13.9 m/s, 5.5 m/s² gives
    // about 17.5 m.
    EXPECT_LT(distance, stopping_distance_m(v0, 5.5f));
    EXPECT_LT(bus.speed_kmh(), 0.01f);

    // With the pedal released, the engine still runs in drive with the throttle closed, and the
    // bus has to stay where it stopped.
    bus.set_brake(0);
    const btTransform stopped = bus.transform();
    w.run(10);
    EXPECT_LT((bus.transform().getOrigin() - stopped.getOrigin()).length(), 0.01f);
    EXPECT_LT(bus.speed_kmh(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Braking,
                         ::testing::Values(BrakeCase{"from_30", 30}, BrakeCase{"from_50", 50},
                                           BrakeCase{"from_78", 78}),
                         case_name<BrakeCase>);

struct SpeedCase {
    const char* name;
    int gear;
    bool turbo;
    // Ordered as signed numbers, so in reverse min_kmh is the fastest speed allowed (-15.5) and
    // max_kmh the slowest (-13). Both must have the same sign, because the test takes the
    // direction of travel from min_kmh.
    float min_kmh, max_kmh;  // signed, + forwards
};

class TopSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(TopSpeed, LevelsOffAtTheGearsLimit) {
    const SpeedCase& c = GetParam();
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    const btTransform start = bus.transform();
    bus.set_engine_running(true);
    bus.set_gear_direction(c.gear);
    bus.set_turbo(c.turbo);
    bus.set_throttle(1);
    // Long enough to level off; the reading after 10 s more must agree within 0.2 km/h, which a
    // bus still gaining speed would miss.
    w.run(80);
    const float first = bus.forward_speed_kmh();
    w.run(10);
    EXPECT_GE(bus.forward_speed_kmh(), c.min_kmh);
    EXPECT_LE(bus.forward_speed_kmh(), c.max_kmh);
    EXPECT_NEAR(bus.forward_speed_kmh(), first, 0.2f);  // settled, not still climbing
    // Flips the sign for the reverse rows: a bus that backed up 200 m has travelled -200, and
    // times -1 that is above zero.
    EXPECT_GT(travelled(bus, start) * (c.min_kmh > 0 ? 1.0f : -1.0f), 0.0f);
    EXPECT_LE(bus.engine_rpm(), bus.design().max_rpm);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopSpeed,
                         ::testing::Values(SpeedCase{"drive", 0, false, 77, 80.5f},
                                           SpeedCase{"drive_turbo", 0, true, 92, 96.5f},
                                           SpeedCase{"reverse", 2, false, -15.5f, -13},
                                           // Turbo is a forward-only boost.
                                           SpeedCase{"reverse_turbo", 2, true, -15.5f, -13}),
                         case_name<SpeedCase>);

struct NoDriveCase {
    const char* name;
    bool engine_running;
    int gear;
    bool handbrake;
    float torque;
};

// A row has one reason why full throttle must not move the bus: a dead engine, a gear that does
// not drive, the handbrake, or no torque.
class NoDrive : public ::testing::TestWithParam<NoDriveCase> {};

TEST_P(NoDrive, FullThrottleLeavesTheBusStanding) {
    const NoDriveCase& c = GetParam();
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(c.engine_running);
    bus.set_gear_direction(c.gear);
    bus.set_handbrake(c.handbrake);
    bus.set_engine_torque(c.torque);
    bus.set_throttle(1);
    const btTransform start = bus.transform();
    w.run(10);
    EXPECT_LT((bus.transform().getOrigin() - start.getOrigin()).length(), 0.01f);
    EXPECT_LT(bus.speed_kmh(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDrive,
                         ::testing::Values(NoDriveCase{"engine_off", false, 0, false, 9000},
                                           NoDriveCase{"neutral", true, 1, false, 9000},
                                           NoDriveCase{"unknown_gear_is_neutral", true, 7, false,
                                                       9000},
                                           NoDriveCase{"handbrake_on", true, 0, true, 9000},
                                           NoDriveCase{"handbrake_in_reverse", true, 2, true, 9000},
                                           NoDriveCase{"no_torque", true, 0, false, 0}),
                         case_name<NoDriveCase>);

TEST(BusDriving, EngineOffShowsNoRpmAndNeutralRevsFreely) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    // Stays open for the whole test: with the engine off it must not raise the rpm, and in neutral
    // it is what revs the engine.
    bus.set_throttle(1);
    w.run(2);
    EXPECT_EQ(bus.engine_rpm(), 0.0f);
    bus.set_engine_running(true);
    bus.set_gear_direction(1);
    w.run(2);
    EXPECT_GT(bus.engine_rpm(), bus.design().idle_rpm + 1000);
    EXPECT_EQ(bus.display_gear(), 0);
    bus.set_gear_direction(2);
    // Read with no step in between, so the displayed gear follows the selector at once.
    EXPECT_EQ(bus.display_gear(), -1);
}

TEST(BusDriving, MoreTorqueAcceleratesHarder) {
    float after[2] = {};
    const float torques[2] = {5000, 9000};
    for (int i = 0; i < 2; ++i) {
        // A new world for each torque, so that the second run also starts from rest at the same
        // place.
        BusWorld w;
        BusPhysics& bus = w.add_bus();
        bus.set_engine_torque(torques[i]);
        bus.set_engine_running(true);
        bus.set_throttle(1);
        w.run(5);
        after[i] = bus.forward_speed_kmh();
    }
    // Guards the ratio below, which two buses that hardly moved could satisfy by chance.
    EXPECT_GT(after[0], 5.0f);
    // The torques differ by a factor of 1.8; the speeds have to differ by more than 1.4.
    EXPECT_GT(after[1], after[0] * 1.4f);
}

TEST(BusDriving, HillStartDoesNotRollBack) {
    // Negative, so the road rises ahead of the bus.
    BusWorld w(-6);
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    w.run(2);
    // Taken after the springs have had 2 s to settle, so that their movement is not counted as
    // rolling back.
    const btTransform start = bus.transform();
    bus.set_throttle(0.05f);  // too little to climb
    w.run(5);
    // One-sided on purpose: creeping forwards would be fine, more than 1 cm backwards is not. The
    // climb below is measured from the same starting point.
    EXPECT_GT(travelled(bus, start), -0.01f);
    bus.set_throttle(1);
    w.run(5);
    EXPECT_GT(travelled(bus, start), 2.0f);
}

// --- Steering -------------------------------------------------------------------------------

struct SteerCase {
    const char* name;
    float input;
};

class Steering : public ::testing::TestWithParam<SteerCase> {};

TEST_P(Steering, TurnsTheHeadingTheWayTheWheelPoints) {
    const float input = GetParam().input;
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 20));
    // drive_up_to closed the throttle; some of it is needed again to keep the bus rolling through
    // the turn.
    bus.set_throttle(0.3f);
    bus.set_steer(input);
    w.step();
    // The wheels follow the input at the steer rate, not at once.
    EXPECT_LE(std::fabs(bus.front_steer_deg()), bus.design().steer_rate_deg_s * kStep + 1e-3f);
    const float h0 = heading_deg(bus.transform());
    w.run(2);
    const float turned = heading_deg(bus.transform()) - h0;
    // Folds left and right into one set of checks. For input -1 a heading change of -30 degrees
    // becomes 30 and passes the bound of 20; for input 0.5 the bound is 10.
    const float side = input > 0 ? 1.0f : -1.0f;
    EXPECT_GT(turned * side, 20 * std::fabs(input));
    // The available lock shrinks with speed, so while rolling the wheels need to reach just 60% of
    // what the input would give at full lock.
    EXPECT_GT(bus.front_steer_deg() * side, 0.6f * bus.design().max_steer_deg * std::fabs(input));
    EXPECT_LE(std::fabs(bus.front_steer_deg()), bus.design().max_steer_deg);
    // Each front wheel aims at the turning centre, so the inner one turns further.
    const float left = wheel_steer_deg(bus, 0);
    const float right = wheel_steer_deg(bus, 1);
    EXPECT_GT(left * side, 0.0f);
    EXPECT_GT(right * side, 0.0f);
    // In a right turn the right wheel is the inner one, in a left turn the left.
    const float inner = std::fabs(input > 0 ? right : left);
    const float outer = std::fabs(input > 0 ? left : right);
    EXPECT_GT(inner - outer, 0.5f);
    // Wheel 2 sits on the second axle, which does not steer; the tolerance covers the rounding of
    // going through two transforms.
    EXPECT_NEAR(wheel_steer_deg(bus, 2), 0.0f, 1e-3f);

    bus.set_steer(0);
    w.run(2);
    // Exact on purpose: the angle has to land on zero, not stop near it or swing around it.
    EXPECT_EQ(bus.front_steer_deg(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Steering,
                         ::testing::Values(SteerCase{"right", 1}, SteerCase{"left", -1},
                                           SteerCase{"half_right", 0.5f}),
                         case_name<SteerCase>);

TEST(BusSteering, DirectWriteHoldsForOneStepThenTheInputTakesOver) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_front_steer_deg(40);
    EXPECT_FLOAT_EQ(bus.front_steer_deg(), 40);
    w.step();
    EXPECT_FLOAT_EQ(bus.front_steer_deg(), 40);
    w.step();
    // The steer input was left at zero, so from the second step on the angle runs back towards
    // zero, by one step's worth of the steer rate.
    EXPECT_NEAR(bus.front_steer_deg(), 40 - bus.design().steer_rate_deg_s * kStep, 1e-3f);
    bus.set_front_steer_deg(-90);
    // A written angle is limited by steer_lock_deg, a different field from the max_steer_deg that
    // bounds the steer input.
    EXPECT_FLOAT_EQ(bus.front_steer_deg(), -bus.design().steer_lock_deg);
}

struct RolloverCase {
    const char* name;
    bool direct;  // steered by writing the angle every step, as the on-screen wheel does
};

class FullLockAtTopSpeed : public ::testing::TestWithParam<RolloverCase> {};

TEST_P(FullLockAtTopSpeed, BusStaysOnItsWheels) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 78));
    // Keeps the bus pulling, since the run-up ended with a closed throttle and a coasting bus
    // would make the test easier.
    bus.set_throttle(1);
    float lowest_up = 1;
    for (int i = 0; i < 300; ++i) {
        if (GetParam().direct) {
            // Written again before each step because a direct write holds for a single step.
            bus.set_front_steer_deg(40);
        } else {
            bus.set_steer(1);
        }
        w.step();
        // The Y part of the body's up axis is the cosine of its lean: 1 when upright, and 0.95 at
        // about 18 degrees. The minimum is kept so that a bus that tips and falls back is caught
        // as well.
        lowest_up = std::min(lowest_up, bus.transform().getBasis().getColumn(1).y());
    }
    EXPECT_GT(lowest_up, 0.95f);
    // The directly written 40 degrees bypasses the speed-dependent limit, so this bound applies to
    // the steer input alone.
    if (!GetParam().direct) {
        EXPECT_LE(bus.front_steer_deg(),
                  bus.design().max_steer_deg * 0.5f);  // lock shrinks with speed
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullLockAtTopSpeed,
                         ::testing::Values(RolloverCase{"steer_input", false},
                                           RolloverCase{"written_40_degrees", true}),
                         case_name<RolloverCase>);

// --- Brakes ---------------------------------------------------------------------------------

TEST(BusHandbrake, StopsAMovingBusAndHoldsOnASlope) {
    // Positive, so the bus runs downhill and the handbrake works against the slope as well as the
    // speed.
    BusWorld w(8);
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 30));
    const float v0 = bus.forward_speed_kmh();
    const btTransform start = bus.transform();
    bus.set_handbrake(true);
    // At 2 m/s², the least deceleration accepted below, 30 km/h (8.3 m/s) takes about 4.2 s, so 8
    // s cover the stop and the coming to rest.
    w.run(8);
    EXPECT_LT(bus.speed_kmh(), 0.01f);
    // Only the rear axle brakes, downhill: slower than the service brake but still a stop.
    EXPECT_LT(travelled(bus, start), stopping_distance_m(v0, 2.0f));
    const btTransform stopped = bus.transform();
    // From here the handbrake has to hold against full throttle and the slope together.
    bus.set_throttle(1);
    w.run(20);
    EXPECT_LT((bus.transform().getOrigin() - stopped.getOrigin()).length(), 0.01f);
}

// --- Obstacles ------------------------------------------------------------------------------

struct WallCase {
    const char* name;
    bool turbo;
    float angle_deg;  // of the wall against the road
};

class ThinWall : public ::testing::TestWithParam<WallCase> {};

// A 0.2 m wall is less than half of one step's travel at top speed.
TEST_P(ThinWall, StopsTheBusAtTopSpeed) {
    const WallCase& c = GetParam();
    BusWorld w;
    // Far enough away for the bus to reach top speed first, which the check on `fastest` confirms.
    const float wall_z = 800;
    const btTransform wall(btQuaternion(btVector3(0, 1, 0), c.angle_deg / kDegPerRad),
                           btVector3(0, 2, wall_z + 0.1f));
    // Half extents: the wall is 20 m wide, 4 m high and 0.2 m thick, with its foot on the road.
    w.add_box(btVector3(10, 2, 0.1f), wall);
    const btVector3 normal = wall.getBasis().getColumn(2);
    // Both faces are given as distances from the world origin along the wall's normal, the measure
    // leading_edge() uses. Head on, the near face is at 800.1 - 0.1 = 800; at 30 degrees it is at
    // 800.1 × 0.866 - 0.1 = 692.8.
    const float near_face = normal.dot(wall.getOrigin()) - 0.1f;
    const float far_face = near_face + 0.2f;

    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    bus.set_turbo(c.turbo);
    bus.set_throttle(1);
    float fastest = 0;
    float deepest = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < 4000; ++i) {
        w.step();
        fastest = std::max(fastest, bus.forward_speed_kmh());
        deepest = std::max(deepest, leading_edge(bus, normal));
        // Checked on all steps, not just at the end: at 78 km/h one step covers about 0.43 m, so a
        // bus could pass the wall between two of them.
        ASSERT_LT(deepest, far_face) << "through the wall at step " << i;
    }
    const float top = bus.design().top_speed_kmh * (c.turbo ? bus.design().turbo_speed_factor : 1);
    // Without this a bus that reached the wall slowly, or not at all, would pass the checks below.
    EXPECT_GT(fastest, 0.95f * top);
    // Met face to face: barely into the near face, and the bus ends up in front of it.
    EXPECT_LT(deepest, near_face + 0.05f);
    EXPECT_LT(leading_edge(bus, normal), near_face + 0.05f);
    // The throttle is still fully open, so the bus is pressing against the wall while it stands.
    EXPECT_LT(bus.speed_kmh(), 1.0f);
    EXPECT_GT(bus.transform().getBasis().getColumn(1).y(), 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThinWall,
                         ::testing::Values(WallCase{"head_on", false, 0},
                                           WallCase{"head_on_turbo", true, 0},
                                           WallCase{"at_30_degrees_turbo", true, 30}),
                         case_name<WallCase>);

TEST(BusWheels, StandOnTheRoadNotOnTriggerVolumes) {
    BusWorld w;
    // Spans heights from -0.05 to 0.45 m under the whole bus. Wheels that took it for road would
    // lift the bus by nearly half a metre.
    btRigidBody& trigger = w.add_box(
        btVector3(5, 0.25f, 10), btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)));
    // The flag is added to those already set; a plain assignment would wipe the others.
    trigger.setCollisionFlags(trigger.getCollisionFlags() |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    BusPhysics& bus = w.add_bus();
    w.run(3);
    EXPECT_NEAR(bus.transform().getOrigin().y(), 0.0f, 0.01f);
    for (int i = 0; i < bus.wheel_count(); ++i) {
        EXPECT_TRUE(bus.wheel_on_ground(i));
        EXPECT_NEAR(bus.wheel_transform(i).getOrigin().y(), bus.design().wheel_radius_m, 0.01f);
    }
}

TEST(BusWheels, CountAndOrderFollowTheAxles) {
    BusWorld w;
    BusPhysics& bus = w.add_bus(BusDesign::tag_axle_bus());
    ASSERT_EQ(bus.wheel_count(), 6);
    const btTransform t = bus.transform();
    for (int i = 0; i < 6; ++i) {
        // In the bus's own frame the sign of x tells left from right and z can be compared with
        // the design.
        const btVector3 local = t.invXform(bus.wheel_transform(i).getOrigin());
        EXPECT_LT(local.x() * (i % 2 == 0 ? 1 : -1), 0.0f) << "left wheel first, wheel " << i;
        // Wheels come in pairs, one pair per axle: wheel 3 is the right wheel of axle 1, since 3 /
        // 2 is 1 and 3 is odd.
        EXPECT_NEAR(local.z(), bus.design().axles[static_cast<std::size_t>(i / 2)].z_m, 1e-4f);
    }
    // An index outside the range is answered with a transform at the origin, and with "not on
    // ground", instead of an error.
    EXPECT_TRUE(bus.wheel_transform(6).getOrigin().isZero());
    EXPECT_TRUE(bus.wheel_transform(-1).getOrigin().isZero());
    EXPECT_FALSE(bus.wheel_on_ground(6));
}

// --- Placement and freezing -----------------------------------------------------------------

TEST(BusPlacement, SetTransformTeleportsAndStopsDead) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 40));
    const btVector3 target(50, 0, -30);
    const btQuaternion facing(btVector3(0, 1, 0), 1.2f);
    ASSERT_TRUE(bus.set_transform(target, facing));
    EXPECT_LT((bus.transform().getOrigin() - target).length(), 1e-4f);
    EXPECT_EQ(bus.speed_kmh(), 0.0f);
    EXPECT_TRUE(bus.body().getLinearVelocity().isZero());
    // A long wait, to show that no speed from before the jump comes back and that the bus settles
    // where it was put.
    w.run(30);
    EXPECT_LT((bus.transform().getOrigin() - target).length(), 0.01f);
    // This angle comes from a cosine, and in single precision the smallest step it can show near
    // zero is about 0.04 degrees. That is why the bound is looser than the one for a standing bus.
    EXPECT_LT(bus.transform().getRotation().angleShortestPath(facing) * kDegPerRad, 0.05f);
}

TEST(BusPlacement, MoveToKeepsTheWorldVelocity) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 40));
    const btVector3 before = bus.body().getLinearVelocity();
    ASSERT_TRUE(bus.move_to(btVector3(0, 0, -100), btQuaternion::getIdentity()));
    // The velocity is compared exactly and before any step: unlike set_transform(), move_to()
    // leaves it alone.
    EXPECT_EQ(bus.body().getLinearVelocity(), before);
    w.step();
    EXPECT_GT(bus.speed_kmh(), 35.0f);
}

TEST(BusPlacement, RejectsTransformsThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The zero quaternion consists of finite numbers but has no length to normalise by, so it is
    // refused like the others.
    const struct {
        btVector3 origin;
        btQuaternion rotation;
    } bad[] = {
        {btVector3(nan, 0, 0), btQuaternion::getIdentity()},
        {btVector3(0, inf, 0), btQuaternion::getIdentity()},
        {btVector3(0, 0, 0), btQuaternion(0, 0, 0, 0)},
        {btVector3(0, 0, 0), btQuaternion(nan, 0, 0, 1)},
    };
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    const btTransform start = bus.transform();
    for (const auto& b : bad) {
        EXPECT_FALSE(bus.set_transform(b.origin, b.rotation));
        EXPECT_FALSE(bus.move_to(b.origin, b.rotation));
    }
    // Exact equality, because a refused call must leave the pose as it was, not partly written.
    EXPECT_EQ(bus.transform().getOrigin(), start.getOrigin());
    // Gives a NaN that had slipped into the body time to spread to its position; the length then
    // shows it whichever coordinate it is in.
    w.run(1);
    EXPECT_TRUE(std::isfinite(bus.transform().getOrigin().length()));
}

TEST(BusFreeze, HoldsTheBusWhereItIsUntilReleased) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    ASSERT_TRUE(drive_up_to(w, bus, 40));
    // Open before the freeze and left open, so the bus must stand against it while frozen and pull
    // away once released.
    bus.set_throttle(1);
    bus.freeze(true);
    EXPECT_TRUE(bus.frozen());
    EXPECT_TRUE(bus.body().isKinematicObject());
    const btTransform held = bus.transform();
    w.run(5);
    EXPECT_EQ(bus.transform().getOrigin(), held.getOrigin());
    EXPECT_EQ(bus.speed_kmh(), 0.0f);

    bus.freeze(false);
    EXPECT_FALSE(bus.body().isKinematicObject());
    w.step();
    EXPECT_LT(bus.speed_kmh(), 1.0f);  // from rest, not from the speed it had
    w.run(5);
    EXPECT_GT(bus.speed_kmh(), 10.0f);
}

// Number of contact points Bullet found between two objects in the last step.
int contacts_between(btDiscreteDynamicsWorld& world, const btCollisionObject& a,
                     const btCollisionObject& b) {
    int points = 0;
    btDispatcher& d = *world.getDispatcher();
    for (int i = 0; i < d.getNumManifolds(); ++i) {
        // Bullet can keep a manifold for a pair that is close but not touching, so the points are
        // counted, not the manifolds.
        const btPersistentManifold& m = *d.getManifoldByIndexInternal(i);
        // Bullet chooses which object becomes body 0, so both orders have to match.
        if ((m.getBody0() == &a && m.getBody1() == &b) ||
            (m.getBody0() == &b && m.getBody1() == &a))
            points += m.getNumContacts();
    }
    return points;
}

// The level's triggers keep seeing a frozen bus: a finish volume must not report it gone.
TEST(BusFreeze, FrozenBusStillTouchesTriggerVolumes) {
    BusWorld w;
    btRigidBody& trigger =
        w.add_box(btVector3(3, 2, 8), btTransform(btQuaternion::getIdentity(), btVector3(0, 2, 0)));
    trigger.setCollisionFlags(trigger.getCollisionFlags() |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    BusPhysics& bus = w.add_bus();
    w.run(1);
    // Establishes that the moving-type bus touches the volume; without it the check after the
    // freeze would prove nothing.
    ASSERT_GT(contacts_between(w.world, bus.body(), trigger), 0);
    bus.freeze(true);
    w.run(5);
    // Freezing makes the bus kinematic, and Bullet's default filters leave out pairs of static and
    // kinematic bodies, so this contact does not come by itself.
    EXPECT_GT(contacts_between(w.world, bus.body(), trigger), 0);
    // Moved while frozen, it is found at its new place too.
    ASSERT_TRUE(bus.set_transform(btVector3(0, 0, 100), btQuaternion::getIdentity()));
    // Contacts are refreshed by stepping; straight after the move the old ones would still be
    // listed.
    w.run(1);
    EXPECT_EQ(contacts_between(w.world, bus.body(), trigger), 0);
    ASSERT_TRUE(bus.set_transform(btVector3(0, 0, 0), btQuaternion::getIdentity()));
    w.run(1);
    EXPECT_GT(contacts_between(w.world, bus.body(), trigger), 0);
}

TEST(BusFreeze, FrozenBusStillBlocksADroppedCrate) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.freeze(true);
    btBoxShape crate_shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    crate_shape.calculateLocalInertia(500, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(500, nullptr, &crate_shape, inertia);
    // High enough to fall freely onto the roof. With no motion state given, the body takes its
    // starting pose from here.
    info.m_startWorldTransform.setOrigin(btVector3(0, 6, 0));
    btRigidBody crate(info);
    w.world.addRigidBody(&crate);
    const btTransform held = bus.transform();
    w.run(3);
    EXPECT_EQ(bus.transform().getOrigin(), held.getOrigin());
    EXPECT_GT(crate.getCenterOfMassPosition().y(), bus.design().height_m);  // resting on the roof
    // The world holds a plain pointer, and the crate and its shape are destroyed before the world
    // is, so the crate has to be taken out first.
    w.world.removeRigidBody(&crate);
}

// --- Waking and determinism -----------------------------------------------------------------

TEST(BusWaking, MovesAtOnceAfterTenMinutesIdle) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    w.run(600);
    // Bullet puts a body that has been still for a while to sleep, and forces do not wake it, so
    // the throttle would then do nothing.
    EXPECT_TRUE(bus.body().isActive());
    const btTransform start = bus.transform();
    bus.set_throttle(1);
    w.run(3);
    EXPECT_GT(travelled(bus, start), 1.0f);
    EXPECT_GT(bus.forward_speed_kmh(), 5.0f);
}

// A scripted drive: start, accelerate, weave, brake, reverse, handbrake, turbo.
std::uint64_t scripted_drive(int varied_step) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    bus.set_engine_running(true);
    for (int i = 0; i < 2500; ++i) {
        // Computed from the step number, not summed up, so rounding errors do not build up over
        // the 50 s.
        const float t = static_cast<float>(i) * kStep;
        bus.set_throttle(t < 20 ? 1.0f : t < 30 ? 0.4f : 0.0f);
        bus.set_steer(std::sin(t * 0.7f));
        bus.set_brake(t > 30 && t < 36 ? 0.8f : 0.0f);
        bus.set_gear_direction(t > 38 ? 2 : 0);
        // Must come after the schedule above, which has already closed the throttle for this part
        // of the run.
        if (t > 38) bus.set_throttle(0.6f);
        bus.set_turbo(t > 10 && t < 15);
        bus.set_handbrake(t > 46);
        // Comes after the other throttle writes, or they would overwrite it. Passing -1 matches no
        // step and gives the plain run.
        if (i == varied_step) bus.set_throttle(0.5f);
        w.step();
    }
    return state_hash(bus);
}

TEST(BusDeterminism, SameInputsGiveBitIdenticalState) {
    const std::uint64_t first = scripted_drive(-1);
    EXPECT_EQ(first, scripted_drive(-1));
    // And the hash does see the state: one step's different throttle changes it.
    EXPECT_NE(first, scripted_drive(100));
}

// --- Inputs and design ----------------------------------------------------------------------

TEST(BusInputs, AreClampedAndNonFiniteReadsAsZero) {
    BusWorld w;
    BusPhysics& bus = w.add_bus();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bus.set_throttle(2);
    EXPECT_EQ(bus.throttle(), 1.0f);
    // The throttle stands at 1 here, so reading 0 afterwards shows that NaN is replaced by zero,
    // not ignored.
    bus.set_throttle(nan);
    EXPECT_EQ(bus.throttle(), 0.0f);
    bus.set_brake(-1);
    EXPECT_EQ(bus.brake(), 0.0f);
    bus.set_steer(-5);
    EXPECT_EQ(bus.steer(), -1.0f);
    bus.set_steer(nan);
    EXPECT_EQ(bus.steer(), 0.0f);
    bus.set_gear_direction(-3);
    // A gear outside the known ones falls back to neutral, so a bad value cannot drive the bus.
    EXPECT_EQ(bus.gear_direction(), 1);
    bus.set_engine_torque(-100);
    EXPECT_EQ(bus.engine_torque(), 0.0f);
    bus.set_front_steer_deg(nan);
    EXPECT_EQ(bus.front_steer_deg(), 0.0f);
}

TEST(BusDesignCheck, ConstructorNamesTheProblem) {
    BusWorld w;
    BusDesign broken;
    broken.mass_kg = 0;
    try {
        BusPhysics bus(w.world, broken, btTransform::getIdentity());
        // Reached only if the constructor did not throw.
        FAIL() << "built a bus without mass";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("mass_kg"), std::string::npos) << e.what();
    }
    // A constructor that throws runs no destructor, so a body added before the check would stay in
    // the world.
    EXPECT_EQ(w.world.getNumCollisionObjects(), 1);  // only the ground: nothing left behind

    btTransform nowhere = btTransform::getIdentity();
    nowhere.setOrigin(btVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    EXPECT_THROW(BusPhysics(w.world, BusDesign::city_bus(), nowhere), std::invalid_argument);
}

}  // namespace
}  // namespace cb::test
