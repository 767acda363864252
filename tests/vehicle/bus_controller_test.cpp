// The bus controller in a running scene: the chassis as the engine's body, the driver's
// inputs, freezing, placement by code, contacts and determinism, with the real physics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/behaviour.h"
#include "vehicle/bus_physics.h"
#include "vehicle/bus_scene.h"

namespace cb::test {
namespace {

// Logs the names of what the object it sits on touches, in the order of the callbacks. Repeats are
// kept, so a test that compares a whole list also proves that each event came once.
struct Contacts : Behaviour {
    static constexpr const char* kTypeName = "Contacts";
    void on_trigger_enter(Collider& c) override { entered.push_back(c.game_object().name()); }
    void on_trigger_exit(Collider& c) override { left.push_back(c.game_object().name()); }
    void on_collision_enter(const Collision& c) override { hit.push_back(c.game_object().name()); }
    std::vector<std::string> entered, left, hit;
};

// Holds one running scene at a time. The accessors and run() dereference the fixture, which is
// null until make() is called, so each test calls make() first.
class BusControllerTest : public ::testing::Test {
  protected:
    void make(const std::function<void(Scene&)>& extra = {}, Vec3 road = {}) {
        // A second call replaces the scene, but the new fixture is constructed before the old one
        // is destroyed. The builder captures `extra` and `road` by value, so it does not depend on
        // the arguments outliving this call.
        fixture = std::make_unique<SceneFixture>(
            std::vector<std::pair<std::string, SceneFixture::Builder>>{
                {"main", [extra, road](Scene& s) {
                     BusScene::build(s, road, extra);
                     // Contacts goes on last because the Bus must already exist to be found.
                     s.add<Contacts>(*s.find("Bus"));
                 }}});
        fixture->start();
    }
    BusController& bus() { return bus_of(fixture->scene()); }
    GameObject& bus_object() { return *fixture->scene().find("Bus"); }
    Contacts& contacts() { return *bus_object().get_component<Contacts>(); }
    // Time is rounded to whole steps of 0.02 s: run(0.04) is two steps, and anything below 0.01 s
    // is none.
    void run(double seconds) { steps(*fixture, seconds); }
    // The inputs stay set across later run() calls until a test changes them.
    void drive(int gear, float throttle) {
        bus().set_engine_running(true);
        bus().set_gear_direction(gear);
        bus().set_throttle(throttle);
    }

    std::unique_ptr<SceneFixture> fixture;
};

// Creep is measured from the settled pose, as the springs move the bus during the first two
// seconds. Each 20 s wait is 1000 steps, so even a tiny drift per step would add up past the 1 mm
// limit.
TEST_F(BusControllerTest, StandsStillAtRestWithTheEngineOffAndOn) {
    make();
    run(2);  // settles on its springs
    Vec3 settled = bus().origin();
    EXPECT_NEAR(settled.y, 0, 0.05f) << "the origin is on the road";
    run(20);
    EXPECT_LT(distance(bus().origin(), settled), 0.001f) << "no creep with the engine off";
    drive(0, 0);
    run(20);
    EXPECT_LT(distance(bus().origin(), settled), 0.001f) << "no creep idling in drive";
    EXPECT_LT(bus().speed_kmh(), 0.01f);
}

// The throttle is pressed once, before the engine starts. The second half relies on it still being
// held.
TEST_F(BusControllerTest, NoDriveWhileTheEngineIsOff) {
    make();
    bus().set_throttle(1);
    run(3);
    EXPECT_LT(bus().speed_kmh(), 0.1f);
    bus().set_engine_running(true);
    run(3);
    EXPECT_GT(bus().forward_speed_kmh(), 5);
}

// One row of the gear table: 0 drives ahead, 1 gives no drive and 2 backs up.
struct GearCase {
    int gear;
    int sign;  // of the forward speed after pressing the throttle
};

class BusGear : public BusControllerTest, public ::testing::WithParamInterface<GearCase> {};

TEST_P(BusGear, ThrottleMovesTheBusTheWayOfTheGear) {
    make();
    drive(GetParam().gear, 1);
    run(4);
    float v = bus().forward_speed_kmh();
    // The limits differ by direction: after 4 s it must exceed 10 km/h ahead but only 3 km/h in
    // reverse.
    switch (GetParam().sign) {
        case 1:
            EXPECT_GT(v, 10);
            break;
        case -1:
            EXPECT_LT(v, -3);
            break;
        default:
            EXPECT_NEAR(v, 0, 0.1f);
            break;
    }
    EXPECT_EQ(bus().gear_direction(), GetParam().gear);
}

INSTANTIATE_TEST_SUITE_P(Gears, BusGear,
                         ::testing::Values(GearCase{0, 1}, GearCase{1, 0}, GearCase{2, -1}));

// The object sits at the centre of mass while origin() lies on the road, so the object's height is
// compared with com_height_m and not with zero.
TEST_F(BusControllerTest, TheObjectFollowsTheChassisAndTheCameraTargetMoves) {
    make();
    drive(0, 1);
    run(5);
    Vec3 o = bus().origin();
    EXPECT_GT(o.z, 10) << "drove ahead along +Z";
    EXPECT_NEAR(o.x, 0, 0.5f);
    EXPECT_NEAR(bus_object().transform().position().y, BusDesign::city_bus().com_height_m, 0.1f);
}

TEST_F(BusControllerTest, FrozenItStopsDeadAndNothingPushesIt) {
    make([](Scene& s) { BusScene::wall(s, "wall", {0, 1.5f, 30}, {10, 3, 1}); });
    drive(0, 1);
    run(3);
    ASSERT_GT(bus().speed_kmh(), 10);
    // The throttle stays fully pressed from here on, so the held position also shows that the
    // drive has no effect on a frozen bus.
    bus_object().get_component<RigidBody>()->set_kinematic(true);
    run(0.04);
    EXPECT_TRUE(bus().frozen());
    Vec3 held = bus().origin();
    run(5);
    EXPECT_LT(distance(bus().origin(), held), 1e-4f);
    EXPECT_FLOAT_EQ(bus().speed_kmh(), 0);
}

// A quarter turn about up points the bus along +X, so velocity kept along +Z now runs sideways to
// it. Had the velocity turned with the body, it would show up in x.
TEST_F(BusControllerTest, PlacedByCodeItKeepsItsVelocityInTheWorld) {
    make();
    drive(0, 1);
    run(4);
    bus().set_throttle(0);
    Vec3 before = bus_object().get_component<RigidBody>()->velocity();
    ASSERT_GT(before.length(), 3);
    Quat turned = Quat::angle_axis(90, Vec3::up());
    // The object and the bus's origin are different points, and the offset between them depends on
    // the rotation, so the wanted origin is converted using the new rotation.
    bus_object().transform().set_position(bus().object_position_for({100, 0, -50}, turned));
    bus_object().transform().set_rotation(turned);
    run(0.02);
    Vec3 o = bus().origin();
    EXPECT_NEAR(o.x, 100, 0.2f);
    EXPECT_NEAR(o.z, -50, 0.2f);
    Vec3 after = bus_object().get_component<RigidBody>()->velocity();
    EXPECT_NEAR(after.z, before.z, 0.2f) << "still moving along +Z in the world";
    EXPECT_NEAR(after.x, 0, 0.3f);
}

// A single step follows each write, leaving drag and tyres little time to change the speed. A
// negative speed means travel backwards.
TEST_F(BusControllerTest, SetSpeedMovesItAlongItsHeading) {
    make();
    run(1);
    bus().set_speed_kmh(30);
    run(0.02);
    EXPECT_NEAR(bus().forward_speed_kmh(), 30, 0.5f);
    bus().set_speed_kmh(-10);
    run(0.02);
    EXPECT_NEAR(bus().forward_speed_kmh(), -10, 0.5f);
}

TEST_F(BusControllerTest, AWrittenSteerAngleHoldsForTheNextStep) {
    make();
    run(1);
    bus().set_steer_angle(BusController::FrontWheel::left, 20);
    bus().set_steer_angle(BusController::FrontWheel::right, 20);
    run(0.02);
    EXPECT_NEAR(bus().steer_angle(), 20, 0.01f);
}

TEST_F(BusControllerTest, TriggersSeeTheChassisAndWallsAreTouched) {
    make([](Scene& s) {
        BusScene::trigger(s, "stop", {0, 1.5f, 25}, {8, 3, 4}, "start_parking");
        BusScene::wall(s, "wall", {0, 1.5f, 45}, {10, 3, 0.3f}, "parkingfail");
    });
    drive(0, 1);
    ASSERT_TRUE(fixture->scene().find("stop"));
    // Gives up after 1500 steps, which is 30 s, and stops at the first hit. With its front at z 45
    // the 12 m bus has its rear near 33, past the volume's far side at 27, so the exit has been
    // logged by then.
    for (int i = 0; i < 1500 && contacts().hit.empty(); ++i) run(0.02);
    EXPECT_EQ(contacts().entered, std::vector<std::string>{"stop"});
    EXPECT_EQ(contacts().left, std::vector<std::string>{"stop"});
    EXPECT_EQ(contacts().hit, std::vector<std::string>{"wall"});
    EXPECT_LT(bus().origin().z + 6, 45) << "the front stops at the wall";
}

// At 96 km/h the bus covers about 0.53 m in a step, over five times the wall's 0.1 m. A check of
// positions at step ends alone could miss the wall.
TEST_F(BusControllerTest, ATopSpeedBusDoesNotPassAThinWall) {
    make([](Scene& s) { BusScene::wall(s, "wall", {0, 1.5f, 120}, {20, 3, 0.1f}); });
    drive(0, 1);
    bus().set_turbo(true);
    run(1);
    bus().set_speed_kmh(96);
    for (int i = 0; i < 500 && contacts().hit.empty(); ++i) run(0.02);
    ASSERT_EQ(contacts().hit.size(), 1u);
    // Two more seconds would reveal a bus that touched the wall and was then squeezed through.
    run(2);
    EXPECT_LT(bus().origin().z, 120) << "still on the near side";
}

// Xors in the raw bits of each float and multiplies after each, so the order counts and even 0 and
// -0 give different results. No tolerance is wanted here.
std::uint64_t pose_hash(const GameObject& bus) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    Vec3 p = bus.transform().position();
    Quat q = bus.transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    return h;
}

// Each run builds a fresh scene through make(), so nothing carries over. The inputs cover steering
// both ways, braking and reversing, 13 s or 650 steps in all.
TEST_F(BusControllerTest, TheSameInputsGiveTheSamePath) {
    auto run_once = [this] {
        make([](Scene& s) { BusScene::wall(s, "wall", {8, 1.5f, 60}, {6, 3, 2}); });
        drive(0, 1);
        bus().set_steer(0.3f);
        run(6);
        bus().set_steer(-0.5f);
        bus().set_brake(0.4f);
        run(3);
        bus().set_brake(0);
        bus().set_gear_direction(2);
        run(4);
        return pose_hash(bus_object());
    };
    std::uint64_t first = run_once();
    std::uint64_t second = run_once();
    EXPECT_EQ(first, second);
}

// The physics must go and come back within set_active itself, as no frame runs between the calls
// and the checks.
TEST_F(BusControllerTest, HiddenAndShownAgainItIsRebuiltWhereItStands) {
    make();
    drive(0, 1);
    run(3);
    bus_object().set_active(false);
    EXPECT_EQ(bus().physics(), nullptr);
    bus_object().set_active(true);
    ASSERT_NE(bus().physics(), nullptr);
    EXPECT_TRUE(bus().engine_running()) << "its settings carry over";
    Vec3 o = bus().origin();
    run(2);
    EXPECT_GT(bus().origin().z, o.z) << "and it drives on from there";
}

}  // namespace
}  // namespace cb::test
