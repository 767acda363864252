// The cockpit: engine start, gear picture, sounds, toggles, camera switch, control scheme
// and re-spawn, through the in-level buttons as the player presses them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "level/gameplay.h"
#include "level/hold_button.h"
#include "level/level_fixture.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

constexpr const char* kUi = "Canvas/canvs/";

std::string ui(const char* name) {
    return std::string(kUi) + name;
}

class Cockpit : public LevelFixture {
  protected:
    // Each test starts in a freshly loaded level 1 of mode 1, so bus, keys and scene hold nothing
    // from the test before.
    void SetUp() override { enter(1, 1); }
    int key(const char* k) { return store.get(k); }
};

TEST_F(Cockpit, TheEngineRunsTwoSecondsAfterTheStartButton) {
    tap(ui("start_button"));
    EXPECT_FALSE(shown(ui("start_button")));
    EXPECT_FALSE(shown(ui("arrow_start")));
    EXPECT_TRUE(playing("sounds/busstart"));
    // 1.8 and then 0.3 seconds bracket the two second delay: still off at about 1.8, running by
    // 2.1.
    run_for(1.8);
    EXPECT_FALSE(bus().engine_running());
    run_for(0.3);
    EXPECT_TRUE(bus().engine_running());
}

TEST_F(Cockpit, APauseDelaysTheEngineStart) {
    tap(ui("start_button"));
    run_for(1);
    level().pause();
    // run_for counts real time, so it gets through a pause that holds the engine's delay. One
    // second passed before the pause; 0.9 more makes 1.9, still short of two, and the last 0.2
    // makes 2.1.
    run_for(5);
    EXPECT_FALSE(bus().engine_running());
    level().resume();
    run_for(0.9);
    EXPECT_FALSE(bus().engine_running());
    run_for(0.2);
    EXPECT_TRUE(bus().engine_running());
}

struct GearCase {
    float at;  // height on the lever, 0 bottom .. 1 top
    int gear;
    const char* sprite;
};

class GearPicture : public Cockpit, public ::testing::WithParamInterface<GearCase> {};

TEST_P(GearPicture, TheLeverSetsTheGearAndItsPicture) {
    // From the other end of the lever, so every case is a change.
    tap(ui("gear"), {0.5f, GetParam().gear == 2 ? 0.9f : 0.1f});
    // The gear 2 case starts from 0.9 and the other two from 0.1, so this tap crosses into another
    // zone and the change handler has work to do.
    tap(ui("gear"), {0.5f, GetParam().at});
    EXPECT_EQ(bus().gear_direction(), GetParam().gear);
    ASSERT_NE(level().img->sprite, nullptr);
    EXPECT_EQ(level().img->sprite->name(), GetParam().sprite);
}

INSTANTIATE_TEST_SUITE_P(Zones, GearPicture,
                         ::testing::Values(GearCase{0.9f, 0, "s1"}, GearCase{0.5f, 1, "s2"},
                                           GearCase{0.1f, 2, "s3"}));

TEST_F(Cockpit, KeysMoveTheLeverAndChangeThePicture) {
    runtime->input_state().keys_pressed_this_frame["q"] = true;
    frames(1);
    // The test fills this set by hand, so it empties it too; the key counts as pressed for that
    // one frame.
    runtime->input_state().keys_pressed_this_frame.clear();
    EXPECT_EQ(bus().gear_direction(), 1);
    EXPECT_EQ(level().img->sprite->name(), "s2");
}

TEST_F(Cockpit, TheBrakeSoundsOnlyAboveFiveKmh) {
    // Rolling resistance takes a few thousandths of a km/h off in the step that measures it.
    bus().set_speed_kmh(5.0f);
    // The frames let the bus measure its new speed: 5.0 drops just under the limit, while 5.12
    // leaves room to stay above it.
    frames(2);
    tap(ui("brake_button"));
    EXPECT_FALSE(playing("sounds/brake"));
    bus().set_speed_kmh(5.12f);
    frames(2);
    ASSERT_GT(bus().speed_kmh(), 5.0f);
    tap(ui("brake_button"));
    EXPECT_TRUE(playing("sounds/brake"));
}

// Both sides of the boundary, measured as the level reads it (the bus's last physics step):
// the brake sounds strictly above 5 km/h, so 5.00 is silent.
struct BrakeCase {
    float kmh;
    bool sounds;
};

class BrakeSound : public Cockpit, public ::testing::WithParamInterface<BrakeCase> {
  protected:
    // Leaves the bus measured at exactly `kmh` by its last step: a speed set by code loses a
    // few thousandths in float rounding, so the asked speed is nudged until the reading fits.
    void measured_at(float kmh) {
        float asked = kmh;
        for (int i = 0; i < 400 && bus().speed_kmh() != kmh; ++i) {
            bus().set_speed_kmh(asked);
            runtime->frame(0.02);  // one physics step, which measures the speed it starts with
            const float got = bus().speed_kmh();
            if (got < kmh) asked = std::nextafter(asked, 100.0f);
            if (got > kmh) asked = std::nextafter(asked, 0.0f);
        }
    }
};

TEST_P(BrakeSound, PlaysStrictlyAboveFiveKmh) {
    measured_at(GetParam().kmh);
    ASSERT_EQ(bus().speed_kmh(), GetParam().kmh);
    tap(ui("brake_button"));  // the level reads the speed at the press, before the tap's frame
    EXPECT_EQ(playing("sounds/brake"), GetParam().sounds);
}

INSTANTIATE_TEST_SUITE_P(Boundary, BrakeSound,
                         ::testing::Values(BrakeCase{4.99f, false}, BrakeCase{5.0f, false},
                                           BrakeCase{5.01f, true}),
                         [](const ::testing::TestParamInfo<BrakeCase>& c) {
                             return "at_" + std::to_string(std::lround(c.param.kmh * 100)) +
                                    "_hundredths";
                         });

TEST_F(Cockpit, TheHornSoundsWhileHeld) {
    press(ui("horn_button"));
    frames(10);
    EXPECT_TRUE(playing("sounds/horn_sound"));
    release(ui("horn_button"));
    EXPECT_FALSE(playing("sounds/horn_sound"));
}

TEST_F(Cockpit, TheHornKeySoundsItToo) {
    // The fixture gives the horn button no key. keys holds what is down, unlike
    // keys_pressed_this_frame, so h counts as held until it is cleared.
    at(ui("horn_button")).get_component<HoldButton>()->key = "h";
    runtime->input_state().keys["h"] = true;
    frames(2);
    EXPECT_TRUE(playing("sounds/horn_sound"));
    runtime->input_state().keys.clear();
    frames(1);
    EXPECT_FALSE(playing("sounds/horn_sound"));
}

TEST_F(Cockpit, AnnouncementPlays) {
    tap(ui("anu_button"));
    EXPECT_TRUE(playing("sounds/anu"));
}

TEST_F(Cockpit, IndicatorsExcludeEachOtherButKeepTheirOwnKeys) {
    tap(ui("left_ind_button"));
    EXPECT_TRUE(shown("Bus/left_ind_light"));
    EXPECT_TRUE(shown("Bus/ind_sound"));
    // The right tap puts out the left light but leaves Controlleft at 1. The next left tap
    // therefore reads 1, goes to 0 and darkens both sides, while Controlright stays at 1 and needs
    // a right tap of its own to clear.
    tap(ui("right_ind_button"));
    EXPECT_TRUE(shown("Bus/right_ind_light"));
    EXPECT_FALSE(shown("Bus/left_ind_light"));
    EXPECT_TRUE(shown("Bus/ind_sound"));
    EXPECT_TRUE(playing("Bus/ind_sound"));
    EXPECT_EQ(key(keys::Controlleft), 1);
    EXPECT_EQ(key(keys::Controlright), 1);
    tap(ui("left_ind_button"));
    EXPECT_FALSE(shown("Bus/left_ind_light"));
    EXPECT_FALSE(shown("Bus/right_ind_light"));
    EXPECT_FALSE(shown("Bus/ind_sound"));
    EXPECT_EQ(key(keys::Controlleft), 0);
    EXPECT_EQ(key(keys::Controlright), 1);
    tap(ui("right_ind_button"));
    EXPECT_EQ(key(keys::Controlright), 0);
    EXPECT_FALSE(shown("Bus/right_ind_light"));
    EXPECT_FALSE(shown("Bus/ind_sound"));
}

TEST_F(Cockpit, HeadlightsToggleAndAStrangeKeyOnlyClicks) {
    tap(ui("headlight_button"));
    EXPECT_TRUE(shown("Bus/head_light"));
    EXPECT_EQ(key(keys::Controlhead), 1);
    tap(ui("headlight_button"));
    EXPECT_FALSE(shown("Bus/head_light"));
    EXPECT_EQ(key(keys::Controlhead), 0);
    // 7 is neither of the two values the toggle writes, so light and key stay as they are and the
    // click is all that is left.
    store.set(keys::Controlhead, 7);
    tap(ui("headlight_button"));
    EXPECT_FALSE(shown("Bus/head_light"));
    EXPECT_EQ(key(keys::Controlhead), 7);
    EXPECT_TRUE(playing("sounds/button_click"));
}

TEST_F(Cockpit, TheMirrorOutsideShowsAtOnce) {
    // Called directly, because the mirror button is hidden while the outside camera is in use.
    level().mirror();
    EXPECT_TRUE(shown("Bus/cam_cube"));
    EXPECT_EQ(key(keys::Controlmirror), 1);
    level().mirror();
    EXPECT_FALSE(shown("Bus/cam_cube"));
    EXPECT_EQ(key(keys::Controlmirror), 0);
}

TEST_F(Cockpit, TheMirrorComesBackWithTheInsideCamera) {
    tap(ui("camera_button"));
    EXPECT_TRUE(shown("in_camera"));
    EXPECT_FALSE(shown("rc_camera"));
    EXPECT_TRUE(shown(ui("mirror_button")));
    EXPECT_EQ(key(keys::Controlcam), 1);
    tap(ui("mirror_button"));
    EXPECT_TRUE(shown("Bus/cam_cube"));
    tap(ui("camera_button"));
    EXPECT_TRUE(shown("rc_camera"));
    EXPECT_FALSE(shown("in_camera"));
    EXPECT_FALSE(shown(ui("mirror_button")));
    EXPECT_FALSE(shown("Bus/cam_cube"));
    EXPECT_EQ(key(keys::Controlmirror), 1) << "going outside keeps the wish";
    // The stored 1 brings the mirror back here without another tap on its button.
    tap(ui("camera_button"));
    EXPECT_TRUE(shown("Bus/cam_cube"));
    EXPECT_EQ(runtime->render().main_camera(), at("in_camera").get_component<Camera>());
}

TEST_F(Cockpit, TheControlButtonCyclesTheSchemes) {
    struct Step {
        int scheme;
        int key;
        bool buttons, wheel;
    };
    // The stored key runs one ahead of the scheme in use: (scheme + 1) % 3, so scheme 2 stores 0.
    // The fourth step repeats the first to show that the cycle wraps.
    const Step cycle[] = {
        {0, 1, true, false}, {1, 2, false, false}, {2, 0, false, true}, {0, 1, true, false}};
    for (const Step& s : cycle) {
        tap(ui("control_button"));
        EXPECT_EQ(controls().scheme(), s.scheme);
        EXPECT_EQ(key(keys::Controled), s.key);
        EXPECT_EQ(shown(ui("canGroup/buttons")), s.buttons);
        EXPECT_EQ(shown(ui("canGroup/steering_wheel")), s.wheel);
        EXPECT_TRUE(shown(ui("canGroup/pedals")));
        EXPECT_FALSE(shown(ui("canGroup/joystick"))) << "the level never picks the joystick";
    }
    EXPECT_FALSE(playing("sounds/button_click")) << "the scheme button makes no click";
}

TEST_F(Cockpit, ReSpawnKeepsTheBusMovingTheWayItWent) {
    // Yaw 0 heads along +Z. place_bus also stops the bus, so the speed is set afterwards.
    place_bus({0, 0, 0}, 0);
    frames(2);
    bus().set_speed_kmh(30);
    frames(3);
    // Taken before the tap, in world axes: 30 km/h is about 8.3 m/s along +Z. The respawn marker
    // turns the bus to face -X, so a velocity carried over in the bus's own axes would show up in
    // x instead of z.
    Vec3 v = bus_object().get_component<RigidBody>()->velocity();
    tap(ui("re_button"));
    runtime->frame(0.02);
    // One step later: where the marker is, heading its way, still going along +Z (the tyres,
    // now across the motion, have only begun to scrub it off).
    Vec3 o = bus().origin();
    EXPECT_NEAR(o.x, kRespawn.x, 0.3f);
    EXPECT_NEAR(o.z, kRespawn.z, 0.3f);
    EXPECT_NEAR(bus_object().transform().forward().x, -1, 0.01f);
    Vec3 w = bus_object().get_component<RigidBody>()->velocity();
    EXPECT_NEAR(w.z, v.z, 0.3f);
    EXPECT_NEAR(w.x, v.x, 0.3f);
}

}  // namespace
}  // namespace cb::test
