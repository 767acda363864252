// The on-screen steering wheel, turned by pointer events through the event system in the
// level's control group; the front wheels it steers are the real bus's.
#include "road/steering_wheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "level/level_fixture.h"
#include "platform/ui.h"

namespace cb::test {
namespace {

// The wheel's pivot on the 1280 x 720 screen of the fixture (canvas units are pixels there).
constexpr Vec2 kCentre{200, 180};

Vec2 on_circle(float bearing_deg, float radius = 100) {
    float r = bearing_deg * kDegToRad;
    return {kCentre.x + radius * std::sin(r), kCentre.y + radius * std::cos(r)};
}

class Wheel : public LevelFixture {
  protected:
    void SetUp() override { enter(1, 1); }
    void down(Vec2 p) {
        runtime->pointer_down(3, p);
        runtime->dispatch_input();
    }
    void move(Vec2 p) {
        runtime->pointer_move(3, p);
        runtime->dispatch_input();
    }
    void up(Vec2 p) {
        runtime->pointer_up(3, p);
        runtime->dispatch_input();
    }
    // Around the centre from one bearing to another, in small steps, on the right side for
    // bearings 0..180 and continuing onto the left for a full turn (bearing past 180).
    void sweep(float from, float to, float step = 5) {
        float dir = to > from ? 1.0f : -1.0f;
        for (float b = from; dir * (to - b) > 0;) {
            b = dir > 0 ? std::min(b + step, to) : std::max(b - step, to);
            move(on_circle(b));
        }
    }
    void step() { runtime->frame(0.02); }
    SteeringWheel& w() { return wheel(); }
};

TEST_F(Wheel, APressTakesTheCentreAndTheBearing) {
    down(on_circle(90));
    EXPECT_TRUE(w().Wheelbeingheld);
    EXPECT_FLOAT_EQ(w().center.x, kCentre.x);
    EXPECT_FLOAT_EQ(w().center.y, kCentre.y);
    EXPECT_NEAR(w().LastWheelAngle, 90, 1e-3f);
    up(on_circle(90));
    EXPECT_FALSE(w().Wheelbeingheld);
}

TEST_F(Wheel, APressOnTheCentreHasBearingZero) {
    down(kCentre);
    EXPECT_FLOAT_EQ(w().LastWheelAngle, 0);
    EXPECT_FLOAT_EQ(w().bearing(kCentre), 0);
}

TEST_F(Wheel, BearingsAreMeasuredFromUpOnBothSides) {
    w().center = kCentre;
    EXPECT_NEAR(w().bearing(on_circle(0)), 0, 1e-3f);
    EXPECT_NEAR(w().bearing(on_circle(45)), 45, 1e-3f);
    EXPECT_NEAR(w().bearing(on_circle(180)), 180, 1e-3f);
    EXPECT_NEAR(w().bearing(on_circle(-45)), 45, 1e-3f) << "unsigned: the left side too";
}

TEST_F(Wheel, ASweepDownTheRightHalfTurnsByTheSweptAngleAndBack) {
    // Within the right half: on the vertical line itself the pointer counts as left.
    down(on_circle(1));
    sweep(1, 179);
    EXPECT_NEAR(w().WheelAngle, 178, 1e-3f);
    sweep(179, 1);
    EXPECT_NEAR(w().WheelAngle, 0, 1e-3f);
}

TEST_F(Wheel, MoreThanTheTravelStopsAtIt) {
    down(on_circle(0));
    sweep(0, 180);
    // On over the bottom and up the left side: the bearing falls, the angle keeps rising.
    for (float b = 185; b <= 300; b += 5) move(on_circle(b));
    EXPECT_FLOAT_EQ(w().WheelAngle, 200);
    step();
    EXPECT_FLOAT_EQ(w().OutPut, 1);
    EXPECT_NEAR(bus().steer_angle(), 40, 0.01f);
    // Back the other way the whole travel and more: the stop on the left.
    for (float b = 300; b >= 185; b -= 5) move(on_circle(b));
    sweep(180, 0);
    for (float b = -5; b >= -200; b -= 5) move(on_circle(b));
    EXPECT_FLOAT_EQ(w().WheelAngle, -200);
    step();
    EXPECT_FLOAT_EQ(w().OutPut, -1);
    EXPECT_NEAR(bus().steer_angle(), -40, 0.01f);
}

TEST_F(Wheel, NearTheCentreThePointerDoesNotTurnItNorMakeItJump) {
    down(on_circle(0));
    sweep(0, 30);
    float held = w().WheelAngle;
    move(on_circle(90, 15));
    move(on_circle(170, 10));
    EXPECT_FLOAT_EQ(w().WheelAngle, held);
    EXPECT_NEAR(w().LastWheelAngle, 170, 1e-3f) << "the bearing is still followed";
    move(on_circle(172, 100));
    EXPECT_NEAR(w().WheelAngle, held + 2, 1e-3f);
}

TEST_F(Wheel, ReleasedItTurnsBackSixDegreesAStepAndStopsAtZero) {
    down(on_circle(0));
    sweep(0, 20, 1);
    up(on_circle(20));
    EXPECT_NEAR(w().WheelAngle, 20, 1e-3f);
    const float expected[] = {14, 8, 2, 0, 0};
    for (float e : expected) {
        step();
        EXPECT_NEAR(w().WheelAngle, e, 1e-3f);
    }
}

TEST_F(Wheel, APressWhileReturningHoldsTheAngleReached) {
    down(on_circle(0));
    sweep(0, 90);
    up(on_circle(90));
    step();
    step();
    float reached = w().WheelAngle;
    EXPECT_NEAR(reached, 78, 1e-3f);
    down(on_circle(120));
    step();
    step();
    EXPECT_FLOAT_EQ(w().WheelAngle, reached);
}

TEST_F(Wheel, TheImageShowsThePreviousStepsAngle) {
    down(on_circle(0));
    sweep(0, 100);
    step();
    Rect* image = w().Wheel;
    EXPECT_FLOAT_EQ(image->rotation, 0) << "OutPut was 0 before this step";
    step();
    EXPECT_NEAR(image->rotation, -100, 1e-3f);
}

TEST_F(Wheel, HidingItZeroesTheOutputAndKeepsTheAngle) {
    down(on_circle(0));
    sweep(0, 100);
    step();
    ASSERT_NEAR(w().OutPut, 0.5f, 1e-5f);
    tap("Canvas/canvs/control_button");  // touch buttons: the wheel goes
    EXPECT_FALSE(shown("Canvas/canvs/canGroup/steering_wheel"));
    EXPECT_FLOAT_EQ(w().OutPut, 0);
    EXPECT_NEAR(w().WheelAngle, 100, 1e-3f);
    EXPECT_TRUE(w().Wheelbeingheld);
    w().game_object().set_active(true);
    step();
    EXPECT_NEAR(w().OutPut, 0.5f, 1e-5f);
}

TEST_F(Wheel, TheOutputIsTheBusesSteeringInTheWheelScheme) {
    down(on_circle(0));
    sweep(0, 100);
    step();
    step();
    EXPECT_NEAR(bus().steer(), 0.5f, 1e-5f);
}

TEST_F(Wheel, TheDeadZoneIsTwentyScreenPixelsOnAnyScreen) {
    // 2560 x 1440: two pixels a canvas unit. A finger 34 pixels from the centre is well
    // outside the finger's dead zone, though only 17 canvas units from it.
    runtime->input_state().screen = {2560, 1440};
    const Vec2 centre = kCentre * 2;
    auto at = [&](float bearing, float radius) {
        float r = bearing * kDegToRad;
        return Vec2{centre.x + radius * std::sin(r), centre.y + radius * std::cos(r)};
    };
    down(at(0, 34));
    EXPECT_FLOAT_EQ(w().center.x, centre.x) << "the centre is in screen pixels";
    for (float b = 5; b <= 90; b += 5) move(at(b, 34));
    EXPECT_NEAR(w().WheelAngle, 90, 1e-2f);
    // 18 pixels out it still does not turn.
    for (float b = 95; b <= 120; b += 5) move(at(b, 18));
    EXPECT_NEAR(w().WheelAngle, 90, 1e-2f);
}

TEST_F(Wheel, ALeftAloneWheelTurnsWithTheKeyboard) {
    const float travel = w().MaxSteerAngle;
    struct Case {
        const char* key;
        float image;  // the image's rotation at full steer: minus the wheel's angle
    } cases[] = {{"right", -travel}, {"left", travel}};
    for (const Case& c : cases) {
        runtime->input_state().keys[c.key] = true;
        for (int i = 0; i < 100; ++i) step();
        EXPECT_NEAR(w().Wheel->rotation, c.image, 1) << c.key;
        EXPECT_FLOAT_EQ(w().OutPut, 0) << "the keys steer the bus, not the wheel's output";
        runtime->input_state().keys.clear();
        for (int i = 0; i < 100; ++i) step();
        EXPECT_NEAR(w().Wheel->rotation, 0, 1) << c.key << " released";
    }
}

}  // namespace
}  // namespace cb::test
