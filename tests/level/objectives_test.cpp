// Objectives and route events: tagged volumes the bus drives into and obstacles it touches,
// reported by the real physics world.
#include <gtest/gtest.h>

#include "level/gameplay.h"
#include "level/level_fixture.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// Volumes of the test levels stand along the X axis at z = 300, far from the markers.
Vec3 spot(int i) {
    // Spot 1 is at x = -110 and spot 2 at x = -70. Volumes 8 wide leave 32 between their edges, so
    // a bus in one does not reach the next.
    return {-150.0f + 40.0f * static_cast<float>(i), 0, 300};
}

// Volumes and obstacles must be added before enter(), because the builder runs when the level
// scene loads; adding one later changes nothing in the level already running.
class Objectives : public LevelFixture {
  protected:
    // A volume of `tag` in the container of the level entered next.
    void add_volume(const char* mode, int level, const std::string& name, const std::string& tag,
                    int at, Vec3 size = {8, 4, 8}) {
        // Mode "pk" and level 1 give "levels/pk_level1". It has to be the level entered
        // afterwards, or the volume lands in another level's container.
        std::string container = std::string("levels/") + mode + "_level" + std::to_string(level);
        // The earlier builder is kept and called first, so several additions pile up instead of
        // the last one replacing the rest.
        auto prev = build;
        // Captured by value, since the builder runs after this call has returned and its reference
        // arguments may be gone.
        build = [=](Scene& s) {
            if (prev) prev(s);
            // Raised by half its height so that it stands on the ground: a height of 4 puts the
            // centre at y = 2.
            volume(s, s.find(container), name, tag, spot(at) + Vec3{0, size.y / 2, 0}, size);
        };
    }
    // Here the place is a position given in full, centre height included, not the number of a
    // spot.
    void add_obstacle(const char* mode, int level, const std::string& name, const std::string& tag,
                      Vec3 at, Vec3 size) {
        std::string container = std::string("levels/") + mode + "_level" + std::to_string(level);
        auto prev = build;
        build = [=](Scene& s) {
            if (prev) prev(s);
            obstacle(s, s.find(container), name, tag, at, size);
        };
    }
    std::string in_level(const char* mode, int level, const std::string& name) {
        return std::string("levels/") + mode + "_level" + std::to_string(level) + "/" + name;
    }
    // Puts the bus inside the volume at spot `i` and runs two physics steps.
    void drive_into(int i) {
        place_bus(spot(i));
        runtime->frame(0.02);
        runtime->frame(0.02);
    }
    // Out onto the open road, away from every volume.
    void leave() {
        // The volumes stand at z = 300, so this is 600 away from their row and ends any overlap
        // with them.
        place_bus({0, 0, -300});
        runtime->frame(0.02);
        runtime->frame(0.02);
    }
    float far_clip() { return at("rc_camera").get_component<Camera>()->far_clip; }
    float inside_far_clip() { return at("in_camera").get_component<Camera>()->far_clip; }
};

struct CueCase {
    const char* tag;
    // Null when the tag has no sound of its own; the test then checks only that the volume goes.
    const char* sound;
};

class TurnCue : public Objectives, public ::testing::WithParamInterface<CueCase> {};

TEST_P(TurnCue, SoundsOnceAndGoes) {
    add_volume("pk", 1, "cue", GetParam().tag, 1);
    enter(1, 1);
    drive_into(1);
    EXPECT_FALSE(shown(in_level("pk", 1, "cue")));
    if (GetParam().sound) {
        EXPECT_TRUE(playing(GetParam().sound));
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, TurnCue,
                         ::testing::Values(CueCase{"turnleft", "sounds/turnleft_sound"},
                                           CueCase{"turnright", "sounds/turnright_sound"},
                                           CueCase{"arrow", nullptr}),
                         [](const auto& c) { return std::string(c.param.tag); });

// The tag differs from a known one only in its capital letter, so this also pins down that tags
// are matched by case.
TEST_F(Objectives, AnUnknownTagIsIgnored) {
    add_volume("pk", 1, "odd", "Turnleft", 1);
    enter(1, 1);
    drive_into(1);
    EXPECT_TRUE(shown(in_level("pk", 1, "odd")));
    EXPECT_FALSE(playing("sounds/turnleft_sound"));
}

struct McarsCase {
    int level;
    bool motor_cars, motor_cars2;
};

class MotorCars : public Objectives, public ::testing::WithParamInterface<McarsCase> {};

TEST_P(MotorCars, ShowTheGroupOfTheLevel) {
    const McarsCase& c = GetParam();
    add_volume("pk", c.level, "mcars", "mcars", 1);
    enter(1, c.level);
    // Read before the bus drives in, because the second group may already be on show; the check
    // then asks only that it was not hidden.
    bool group2_before = shown("motor_cars2");
    drive_into(1);
    EXPECT_FALSE(shown(in_level("pk", c.level, "mcars")));
    EXPECT_EQ(shown("motor_cars"), c.motor_cars);
    EXPECT_EQ(shown("motor_cars2"), c.motor_cars2 || group2_before);
}

INSTANTIATE_TEST_SUITE_P(Levels, MotorCars,
                         ::testing::Values(McarsCase{1, false, false}, McarsCase{2, true, false},
                                           McarsCase{4, false, true}),
                         [](const auto& c) { return "level" + std::to_string(c.param.level); });

// In pick-and-drop level 3 cube n leads to marker n; in the other levels tried here it leads to
// marker n + 6, so cube 4 goes to sp4 in level 3 and to sp10 in level 5.
struct CubeCase {
    int mode, level;
    int cube;    // 1..6
    int marker;  // sp1..sp12
};

class Relocation : public Objectives, public ::testing::WithParamInterface<CubeCase> {};

TEST_P(Relocation, PutsTheBusOnTheMarkerEveryTime) {
    const CubeCase& c = GetParam();
    const char* mode = c.mode == 1 ? "pk" : "pr";
    add_volume(mode, c.level, "cube", "cube" + std::to_string(c.cube), 1);
    enter(c.mode, c.level);
    // The jump takes the bus out of the cube, so the second round is a fresh entry and must move
    // it again.
    for (int round = 0; round < 2; ++round) {
        drive_into(1);
        Vec3 o = bus().origin();
        EXPECT_NEAR(o.x, relocation_marker(c.marker).x, 0.3f) << round;
        EXPECT_NEAR(o.z, relocation_marker(c.marker).z, 0.3f) << round;
        EXPECT_TRUE(shown(in_level(mode, c.level, "cube"))) << "the cube stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Cubes, Relocation,
                         ::testing::Values(CubeCase{1, 3, 4, 4}, CubeCase{1, 3, 1, 1},
                                           CubeCase{1, 3, 6, 6}, CubeCase{1, 5, 4, 10},
                                           CubeCase{1, 1, 1, 7}, CubeCase{2, 2, 4, 10},
                                           CubeCase{2, 9, 6, 12}));

struct CammCase {
    int level;
    // The far clip expected on both cameras.
    float far;  // 0: untouched
    bool city, m_env;
};

class CamCube : public Objectives, public ::testing::WithParamInterface<CammCase> {};

TEST_P(CamCube, ShowsTheStopAndSetsTheLevelsView) {
    const CammCase& c = GetParam();
    add_volume("pk", c.level, "camm", "cammcube", 1);
    enter(1, c.level);
    float far_before = far_clip();
    bool m_env_before = shown("m_env");
    drive_into(1);
    EXPECT_TRUE(shown("stooop"));
    EXPECT_FALSE(shown(in_level("pk", c.level, "camm")));
    EXPECT_FLOAT_EQ(far_clip(), c.far ? c.far : far_before);
    // Where the level leaves the clip untouched, this compares with the outside camera's earlier
    // value, so both cameras must start with the same far clip.
    EXPECT_FLOAT_EQ(inside_far_clip(), c.far ? c.far : far_before);
    EXPECT_EQ(shown("city"), c.city);
    // The environment is only ever expected to stay as it was or to be hidden; no case asks for it
    // to appear.
    EXPECT_EQ(shown("m_env"), c.m_env && m_env_before);
}

INSTANTIATE_TEST_SUITE_P(Levels, CamCube,
                         ::testing::Values(CammCase{1, 140, false, false},
                                           CammCase{4, 150, false, true},
                                           CammCase{2, 0, true, true}),
                         [](const auto& c) { return "level" + std::to_string(c.param.level); });

// Both volumes sit in one level, and the order of driving matters: hiding sets the clip to 90,
// showing then sets it to 100.
TEST_F(Objectives, CityHiddenThenShownClipsAtAHundred) {
    add_volume("pk", 3, "hide", "cityhide", 1);
    add_volume("pk", 3, "show", "cityshow", 2);
    enter(1, 3);
    drive_into(1);
    EXPECT_FALSE(shown("city"));
    EXPECT_FLOAT_EQ(far_clip(), 90);
    EXPECT_FALSE(shown(in_level("pk", 3, "hide")));
    drive_into(2);
    EXPECT_TRUE(shown("city"));
    EXPECT_FLOAT_EQ(far_clip(), 100);
    EXPECT_FLOAT_EQ(inside_far_clip(), 100);
    EXPECT_FALSE(shown(in_level("pk", 3, "show")));
}

TEST_F(Objectives, ThePassengerStopWaitsForTheBusToSlowBelowTwo) {
    add_volume("pk", 1, "stop", "start_parking", 1, {10, 4, 60});
    enter(1, 1);
    place_bus(spot(1) - Vec3{0, 0, 20});
    runtime->frame(0.02);
    bus().set_speed_kmh(2.4f);
    for (int i = 0; i < 20; ++i) runtime->frame(0.02);
    // Rolling slows the bus a little. Had it dropped below 2, the hidden panel checked next would
    // prove nothing.
    ASSERT_GE(bus().speed_kmh(), 2.0f);
    EXPECT_FALSE(shown("Canvas/passenger_panel"));
    EXPECT_TRUE(shown(in_level("pk", 1, "stop")));
    // The bus is already inside, so the panel opens on the drop in speed and not on a new entry.
    bus().set_speed_kmh(1.9f);
    runtime->frame(0.02);
    runtime->frame(0.02);
    EXPECT_TRUE(shown("Canvas/passenger_panel"));
    EXPECT_FALSE(shown(in_level("pk", 1, "stop")));
    tap("Canvas/passenger_panel/ok");
    EXPECT_FALSE(shown("Canvas/passenger_panel"));
    EXPECT_TRUE(shown("passenger"));
}

TEST_F(Objectives, TheBeepPlaysFromEntryToExitAndRestartsOnASecondVolume) {
    add_volume("pk", 1, "near", "pbus", 1, {10, 4, 30});
    add_volume("pk", 1, "nearer", "pbus", 1, {10, 4, 6});
    enter(1, 1);
    // The volumes share a centre: the outer spans z = 285 to 315, the inner 297 to 303. The bus's
    // origin at 288 is in the outer one and 9 short of the inner.
    place_bus(spot(1) - Vec3{0, 0, 12});
    runtime->frame(0.02);
    runtime->frame(0.02);
    auto* beep = at("sounds/beep_sound").get_component<AudioSource>();
    EXPECT_TRUE(beep->is_playing());
    unsigned plays = beep->play_count();
    // The bus never leaves the outer volume, so the single extra play comes from entering the
    // inner one.
    place_bus(spot(1));
    runtime->frame(0.02);
    runtime->frame(0.02);
    EXPECT_EQ(beep->play_count(), plays + 1) << "entering the second volume starts it again";
    EXPECT_TRUE(shown(in_level("pk", 1, "near"))) << "beep volumes stay";
    // Leaves both volumes at once, after which the beep must be silent.
    leave();
    EXPECT_FALSE(beep->is_playing());
}

TEST_F(Objectives, ArrivalFreezesTheBusAndStartsTheCompletion) {
    add_volume("pk", 1, "end", "arrive", 1);
    enter(1, 1);
    // Switched on first, so that finding it off after the arrival shows the arrival did it.
    bus().set_turbo(true);
    drive_into(1);
    EXPECT_FALSE(shown("Canvas/canvs"));
    EXPECT_FALSE(level().bt->interactable);
    // One impact for the arrival, although the bus spends more than one step at the spot.
    EXPECT_EQ(calls("Haptics.heavy_impact"), 1);
    EXPECT_FALSE(bus().turbo());
    EXPECT_FALSE(shown(in_level("pk", 1, "end")));
    EXPECT_TRUE(bus().frozen());
    EXPECT_TRUE(shown("last_camera"));
    EXPECT_TRUE(shown("fire_works"));
    EXPECT_FALSE(shown("rc_camera"));
}

TEST_F(Objectives, TheBayFreezesTheBusAndStaysForAnotherEntry) {
    add_volume("pr", 1, "bay", "parkingpark", 1);
    enter(2, 1);
    bus().set_turbo(true);
    // Moves to the inside camera first, so the check that it is hidden at the end has something to
    // show.
    tap("Canvas/canvs/camera_button");
    drive_into(1);
    EXPECT_EQ(calls("Haptics.heavy_impact"), 1);
    EXPECT_FALSE(bus().turbo());
    EXPECT_FALSE(shown("Canvas/canvs"));
    EXPECT_TRUE(shown("particals"));
    EXPECT_TRUE(bus().frozen());
    EXPECT_FALSE(shown("in_camera"));
    EXPECT_FALSE(shown("rc_camera"));
    EXPECT_TRUE(shown("last_camera"));
    // Unlike the arrival volume, which goes once used.
    EXPECT_TRUE(shown(in_level("pr", 1, "bay")));
    EXPECT_TRUE(shown("sounds/parkingend_sound"));
}

class Chances : public Objectives {
  protected:
    // The bus rolls at walking pace onto the obstacle at z = 10 until the touch counts, then
    // is put on the open road, which ends the touch.
    bool touch_wall() {
        // Compared for any change, not with a fixed number, because the count starts differently
        // in the two modes.
        int before = level().fail_count;
        // Heading 180 points the bus down -Z. Its origin is 9.75 from the near face at z = 10.25,
        // and 6 km/h covers at most about 8.3 m in the five seconds allowed, so the touch counts
        // on the bus's front reaching ahead of its origin. Moving the start back or lowering the
        // speed can make this time out and return false.
        place_bus({0, 0, 20}, 180);
        runtime->frame(0.02);
        bus().set_speed_kmh(6);
        bool touched = run_until([&] { return level().fail_count != before; }, 5);
        // Without leaving, the next call would not begin a new touch. A frozen bus stays where the
        // failure caught it.
        if (!bus().frozen()) leave();
        return touched;
    }
};

// The count runs 3, 2, 1, 0, and the label follows it except at the last step.
TEST_F(Chances, TheThirdParkingTouchFailsTheLevel) {
    add_obstacle("pr", 4, "pole", "parkingfail", {0, 1.5f, 10}, {6, 3, 0.5f});
    enter(2, 4);
    ASSERT_TRUE(touch_wall());
    EXPECT_EQ(level().fail_count, 2);
    EXPECT_EQ(level().fail_txt->text, "2");
    EXPECT_FALSE(bus().frozen());
    ASSERT_TRUE(touch_wall());
    EXPECT_EQ(level().fail_txt->text, "1");
    EXPECT_EQ(calls("app.vibrate"), 2);
    ASSERT_TRUE(touch_wall());
    EXPECT_EQ(level().fail_count, 0);
    EXPECT_EQ(level().fail_txt->text, "1") << "the label keeps 1 while the failure runs";
    EXPECT_TRUE(bus().frozen());
    EXPECT_TRUE(shown("sounds/alarm_sound"));
    EXPECT_TRUE(playing("sounds/alarm_sound"));
    // 3.9 and then 4.1 seconds bracket the four second delay; touch_wall() returns as soon as the
    // count changes, so the wait is measured from the touch.
    run_for(3.9);
    EXPECT_FALSE(shown("Canvas/pr_failpanel"));
    run_for(0.2);
    EXPECT_TRUE(shown("Canvas/pr_failpanel"));
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 0);
}

TEST_F(Chances, InPickAndDropTheFirstTouchFails) {
    add_obstacle("pk", 2, "pole", "parkingfail", {0, 1.5f, 10}, {6, 3, 0.5f});
    enter(1, 2);
    ASSERT_TRUE(touch_wall());
    // One touch takes the count below zero, so failure here does not depend on reaching exactly 0.
    EXPECT_EQ(level().fail_count, -1);
    EXPECT_TRUE(bus().frozen());
    EXPECT_EQ(level().fail_txt->text, "3") << "never written in pick-and-drop";
    run_for(4.1);
    EXPECT_TRUE(shown("Canvas/pr_failpanel"));
}

TEST_F(Chances, OtherObstaclesCostNothing) {
    add_obstacle("pr", 1, "kerb", "wall", {0, 1.5f, 10}, {6, 3, 0.5f});
    enter(2, 1);
    // False means only that the count did not change in five seconds. The obstacle has the place
    // and size of the pole in the tests above, so the tag is what makes the difference.
    EXPECT_FALSE(touch_wall());
    EXPECT_EQ(level().fail_count, 3);
    EXPECT_EQ(calls("app.vibrate"), 0);
}

}  // namespace
}  // namespace cb::test
