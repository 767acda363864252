// The on-screen driving controls of each scheme, the desktop's keys and axes in every scheme,
// and the chase camera's orbit, on the level's control group.
#include <gtest/gtest.h>

#include <cmath>

#include "level/level_fixture.h"
#include "platform/ui.h"

namespace cb::test {
namespace {

// Each test enters a level through the fixture, feeds in control presses, pointer events or raw
// keys, axes and gravity, runs frames, then reads what reached the bus or where the camera stands.
// Input is set before the frame that should carry it, because the bus readings are checked only
// after that frame. Held input stays in the runtime's state, so tests release or clear it between
// cases.
constexpr const char* kGroup = "Canvas/canvs/canGroup/";

std::string control(const char* name) {
    return std::string(kGroup) + name;
}

class Controls : public LevelFixture {
  protected:
    void SetUp() override { enter(1, 1); }
    // One frame is as long as the 0.02 s physics step, enough for these tests to see an input
    // arrive at the bus.
    void step() { runtime->frame(0.02); }
    InputState& input() { return runtime->input_state(); }
};

TEST_F(Controls, TouchButtonsSteerAndThePedalsDriveAndBrake) {
    controls().set_scheme(MobileControls::kTouchButtons);
    press(control("buttons/left_button"));
    step();
    EXPECT_FLOAT_EQ(bus().steer(), -1);
    release(control("buttons/left_button"));
    press(control("buttons/right_button"));
    step();
    EXPECT_FLOAT_EQ(bus().steer(), 1);
    release(control("buttons/right_button"));
    step();
    EXPECT_FLOAT_EQ(bus().steer(), 0);
    press(control("pedals/throttle_pedal"));
    step();
    EXPECT_FLOAT_EQ(bus().throttle(), 1);
    EXPECT_FLOAT_EQ(bus().brake(), 0);
    release(control("pedals/throttle_pedal"));
    press(control("pedals/brake_pedal"));
    step();
    EXPECT_FLOAT_EQ(bus().throttle(), 0);
    EXPECT_FLOAT_EQ(bus().brake(), 1);
    release(control("pedals/brake_pedal"));
    press(control("pedals/handbrake_button"));
    step();
    EXPECT_TRUE(bus().handbrake());
}

TEST_F(Controls, ThePedalsDriveTheBusOnceTheEngineRuns) {
    tap("Canvas/canvs/start_button");
    // The throttle is pressed only after this wait, since the test is about pedals moving a bus
    // whose engine is already running.
    run_for(2.1);
    press(control("pedals/throttle_pedal"));
    run_for(3);
    EXPECT_GT(bus().forward_speed_kmh(), 8);
    release(control("pedals/throttle_pedal"));
    press(control("pedals/brake_pedal"));
    run_for(3);
    EXPECT_LT(bus().speed_kmh(), 0.5f);
}

TEST_F(Controls, TiltSteersByTheSidewaysGravity) {
    controls().set_scheme(MobileControls::kTilt);
    // Steering is twice the sideways gravity, held to -1..1: 0.25 gives 0.5, while 0.9 would give
    // 1.8 and stops at 1. The closing 0 shows that full lock leaves nothing behind.
    for (auto [g, steer] : {std::pair{0.25f, 0.5f}, {-0.5f, -1.0f}, {0.9f, 1.0f}, {0.0f, 0.0f}}) {
        input().gravity = {g, -1, 0};
        step();
        EXPECT_FLOAT_EQ(bus().steer(), steer) << g;
    }
}

TEST_F(Controls, TheJoystickSteersAndDrives) {
    controls().set_scheme(MobileControls::kJoystick);
    EXPECT_TRUE(shown(control("joystick")));
    EXPECT_FALSE(shown(control("steering_wheel")));
    Vec2 c{200, 180};
    runtime->pointer_down(5, c);
    runtime->pointer_move(5, c + Vec2{40, 80});
    runtime->dispatch_input();
    step();
    // The drag (40, 80) is about 89.4 long, beyond the stick's reach of 80, so it is shortened
    // along its own direction: x becomes 40 * 80 / 89.4 = 35.8, and 35.8 / 80 = 0.447. The same
    // scaling leaves about 0.894 upwards, hence the throttle bound below.
    EXPECT_NEAR(bus().steer(), 40.0f / 80 * 80 / std::sqrt(40.0f * 40 + 80 * 80), 1e-4f);
    EXPECT_GT(bus().throttle(), 0.8f);
    runtime->pointer_up(5, c + Vec2{40, 80});
    runtime->dispatch_input();
    step();
    EXPECT_FLOAT_EQ(bus().steer(), 0);
    EXPECT_FLOAT_EQ(bus().throttle(), 0);
}

TEST_F(Controls, KeysAndAxesDriveInEveryScheme) {
    for (int scheme : {0, 1, 2, 3}) {
        controls().set_scheme(scheme);
        input().keys["left"] = true;
        input().axes["Throttle"] = 0.6f;
        step();
        EXPECT_FLOAT_EQ(bus().steer(), -1) << scheme;
        EXPECT_FLOAT_EQ(bus().throttle(), 0.6f) << scheme;
        input().keys.clear();
        input().axes.clear();
        input().keys["s"] = true;
        input().axes["Horizontal"] = 0.3f;
        step();
        EXPECT_FLOAT_EQ(bus().brake(), 1) << scheme;
        EXPECT_FLOAT_EQ(bus().steer(), 0.3f) << scheme;
        EXPECT_FALSE(bus().handbrake()) << scheme;
        // The s key alone gives full brake, so it must be gone before the axis value of 0.5 can
        // show.
        input().keys.clear();
        input().axes["Brake"] = 0.5f;
        step();
        EXPECT_FLOAT_EQ(bus().brake(), 0.5f) << scheme;
        // Both maps are emptied so that nothing held carries into the next scheme.
        input().keys.clear();
        input().axes.clear();
    }
}

TEST_F(Controls, KeysSteerTheFrontWheelsPastAStraightOnScreenWheel) {
    ASSERT_EQ(controls().scheme(), MobileControls::kSteeringWheel);
    input().keys["right"] = true;
    run_for(1);
    EXPECT_GT(bus().steer_angle(), 30) << "the wheel's write of 0 each step does not hold them";
    input().keys.clear();
    run_for(1);
    EXPECT_NEAR(bus().steer_angle(), 0, 0.01f);
}

TEST_F(Controls, APedalHiddenUnderTheFingerLetsGo) {
    press(control("pedals/throttle_pedal"));
    step();
    ASSERT_FLOAT_EQ(bus().throttle(), 1);
    // Hiding and showing happen with no frame between and no release of the press, so the hiding
    // itself has to drop the pedal.
    at(control("pedals")).set_active(false);
    at(control("pedals")).set_active(true);
    step();
    EXPECT_FLOAT_EQ(bus().throttle(), 0);
}

TEST_F(Controls, TheChaseCameraSitsBehindAndOrbitsByDrag) {
    frames(5);
    Vec3 bus_at = bus_object().transform().position();
    Vec3 cam = at("rc_camera").transform().position();
    EXPECT_LT(cam.z, bus_at.z - 10) << "behind a bus heading +Z";
    EXPECT_NEAR(cam.x, bus_at.x, 0.1f);
    EXPECT_GT(cam.y, bus_at.y + 3);
    // A drag on the open screen turns the view about the bus.
    Vec2 p{640, 500};
    runtime->pointer_down(1, p);
    runtime->dispatch_input();
    // Thirty moves of 10 with a frame after each carry the pointer from x 640 to 940.
    for (int i = 0; i < 30; ++i) {
        p = p + Vec2{10, 0};
        runtime->pointer_move(1, p);
        frames(1);
    }
    cam = at("rc_camera").transform().position();
    EXPECT_GT(std::abs(cam.x - bus_at.x), 5) << "swung round to a side";
    runtime->pointer_up(1, p);
    runtime->dispatch_input();
    run_for(6);
    cam = at("rc_camera").transform().position();
    // The bus position read at the start still serves, as nothing here drives the bus.
    EXPECT_NEAR(cam.x, bus_at.x, 0.3f) << "back behind once let go";
}

}  // namespace
}  // namespace cb::test
