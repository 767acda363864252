// Level set-up: what the level scene's first frame builds from the statics the menu set.
#include <gtest/gtest.h>

#include <vector>

#include "level/gameplay.h"
#include "level/level_fixture.h"
#include "level/spoin.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// Drives the level scene through enter(mode, level) and compares what set-up built with expected
// values. Mode 1 is pick-and-drop, checked against a table of rows; mode 2 is parking, checked
// against rules shared by its ten levels. The remaining tests begin from awkward state, such as
// switched-on toggles, a paused clock or a level number of zero, and look at what set-up makes of
// it. Mode and level numbers travel in statics, so a test can change one and load "gameplay" again
// to rebuild without enter.
constexpr float kDefaultFar = 1000;

// A row lists departures from the scene's starting state, so empty hidden and shown lists, as for
// level 3, expect the pieces just as the scene starts them.
struct PkRow {
    int level;
    std::vector<const char*> hidden;  // of the environment pieces below
    std::vector<const char*> shown;
    float far_clip;
    const char* sky;
    float ambient;
};

// The test loops over this list, so a piece named in a row but absent here would go unchecked.
const char* const kPieces[] = {"m_env", "new_env", "car2", "motor_cars2", "city", "floor_cube"};

// Ambient follows the sky: rows with sky_dim expect 0.4 and the others 2.3. Levels 6, 8 and 10
// pull the far clip in to 150, 90 and 90.
const PkRow kPkRows[] = {
    {1, {"m_env"}, {}, kDefaultFar, "sky_day", 2.3f},
    {2, {"m_env"}, {"new_env"}, kDefaultFar, "sky_dim", 0.4f},
    {3, {}, {}, kDefaultFar, "sky_day", 2.3f},
    {4, {"m_env", "car2"}, {"new_env"}, kDefaultFar, "sky_evening", 2.3f},
    {5, {"m_env"}, {}, kDefaultFar, "sky_dim", 0.4f},
    {6, {"m_env", "car2"}, {"new_env", "motor_cars2"}, 150, "sky_evening", 2.3f},
    {7, {"m_env"}, {}, kDefaultFar, "sky_day", 2.3f},
    {8, {"city"}, {}, 90, "sky_dim", 0.4f},
    {9, {}, {}, kDefaultFar, "sky_day", 2.3f},
    {10, {"city", "floor_cube"}, {}, 90, "sky_day", 2.3f},
};

// Taking n as a string_view makes == compare characters; two const char* would compare addresses,
// and equal literals need not share one.
bool listed(const std::vector<const char*>& v, std::string_view n) {
    for (auto* s : v)
        if (n == s) return true;
    return false;
}

class PickAndDropSetUp : public LevelFixture, public ::testing::WithParamInterface<PkRow> {};

TEST_P(PickAndDropSetUp, BuildsTheLevelOfItsRow) {
    const PkRow& row = GetParam();
    enter(1, row.level);
    // Pieces the row does not name keep their scene state: new_env and motor_cars2 hidden.
    for (const char* piece : kPieces) {
        // A piece that starts hidden must be named in shown to be expected visible; one that
        // starts visible must be named in hidden to be expected gone. At level 6, motor_cars2 is
        // in shown, so want is true, while car2 is in hidden, so want is false.
        bool scene_default =
            std::string_view(piece) != "new_env" && std::string_view(piece) != "motor_cars2";
        bool want = listed(row.shown, piece) || (scene_default && !listed(row.hidden, piece));
        EXPECT_EQ(shown(piece), want) << piece;
    }
    // Walks the level roots of both modes, so a wrong level left on beside the right one fails
    // too.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(shown("levels/pk_level" + std::to_string(i)), i == row.level) << i;
        EXPECT_FALSE(shown("levels/pr_level" + std::to_string(i))) << i;
    }
    EXPECT_FLOAT_EQ(at("rc_camera").get_component<Camera>()->far_clip, row.far_clip);
    EXPECT_FLOAT_EQ(at("in_camera").get_component<Camera>()->far_clip, row.far_clip);
    // Fatal on null, because the next line calls name() through this pointer.
    ASSERT_NE(runtime->render().sky(), nullptr);
    EXPECT_EQ(runtime->render().sky()->name(), row.sky);
    EXPECT_FLOAT_EQ(runtime->render().ambient_intensity(), row.ambient);
    Vec3 p = bus().origin();
    EXPECT_NEAR(p.x, pk_spawn(row.level).x, 0.05f);
    EXPECT_NEAR(p.z, pk_spawn(row.level).z, 0.05f);
    EXPECT_EQ(level().levelno_txt->text, std::to_string(row.level));
    EXPECT_FALSE(shown("Canvas/canvs/parking_m"));
    EXPECT_FALSE(shown("Canvas/canvs/chance_img"));
    EXPECT_EQ(level().fail_count, 0);
    EXPECT_FALSE(level().Door_Buttonnn->interactable);
    EXPECT_FLOAT_EQ(bus().engine_torque(), 9000);
    // Pick-and-drop levels keep the moving scenery.
    EXPECT_TRUE(shown("city") || row.level == 8 || row.level == 10);
    EXPECT_TRUE(shown("mountains"));
    EXPECT_TRUE(shown("trafic"));
}

INSTANTIATE_TEST_SUITE_P(Levels, PickAndDropSetUp, ::testing::ValuesIn(kPkRows),
                         [](const auto& row) { return "level" + std::to_string(row.param.level); });

class ParkingSetUp : public LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ParkingSetUp, ChancesTorqueTextureSkyAndNoCity) {
    const int n = GetParam();
    enter(2, n);
    const char* textures[] = {"ftexture1", "ftexture2", "ftexture3", "ftexture4"};
    // The four floor textures repeat: level 4 gives index 3, ftexture4; level 5 wraps to
    // ftexture1; level 10 gives 9 % 4 = 1, ftexture2.
    EXPECT_EQ(runtime->assets().get<Material>("floor_mat")->main_texture()->name(),
              textures[(n - 1) % 4]);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(shown("levels/pr_level" + std::to_string(i)), i == n) << i;
        EXPECT_FALSE(shown("levels/pk_level" + std::to_string(i))) << i;
    }
    Vec3 p = bus().origin();
    EXPECT_NEAR(p.x, pr_spawn(n).x, 0.05f);
    EXPECT_NEAR(p.z, pr_spawn(n).z, 0.05f);
    Vec3 fwd = bus_object().transform().forward();
    EXPECT_NEAR(fwd.x, 1, 0.01f) << "the bus takes the marker's heading";
    EXPECT_EQ(runtime->render().sky()->name(), "sky_parking");
    EXPECT_FLOAT_EQ(runtime->render().ambient_intensity(), 2.3f);
    EXPECT_FALSE(shown("trafic"));
    EXPECT_FALSE(shown("city"));
    EXPECT_FALSE(shown("mountains"));
    EXPECT_TRUE(shown("m_env")) << "the level table is not applied in the parking mode";
    EXPECT_TRUE(shown("Canvas/canvs/chance_img"));
    EXPECT_TRUE(shown("Canvas/canvs/parking_m"));
    EXPECT_FLOAT_EQ(bus().engine_torque(), 5000);
    EXPECT_EQ(level().fail_count, 3);
    EXPECT_EQ(level().levelno_txt->text, std::to_string(n));
    EXPECT_EQ(level().fail_txt->text, "3") << "the chances label keeps the scene's text";
    EXPECT_TRUE(level().Door_Buttonnn->interactable);
}

// Range leaves out its end value, so this runs levels 1 to 10.
INSTANTIATE_TEST_SUITE_P(Levels, ParkingSetUp, ::testing::Range(1, 11));

class LevelSetUp : public LevelFixture {};

TEST_F(LevelSetUp, StaticsBannerVolumeTogglesAndSchemeAreReset) {
    // Toggles, scheme and sound flag are set away from what the checks expect, so the values found
    // after enter must come from set-up.
    for (const char* k : keys::control_toggles) store.set(k, 1);
    store.set(keys::Controled, 2);
    // True means muted here: the master volume is expected to be 0 below.
    mainmanu_shared::forsound = true;
    enter(1, 3);
    EXPECT_EQ(gameplay::ad_count, 1);
    EXPECT_EQ(mainmanu_shared::reward_coins_count, 1);
    EXPECT_EQ(calls("AdsManager.showAdmobAdpativeBannerTop"), 1);
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 0);
    for (const char* k : keys::control_toggles) EXPECT_EQ(store.get(k), 0) << k;
    EXPECT_EQ(controls().scheme(), MobileControls::kSteeringWheel);
    EXPECT_TRUE(shown("Canvas/canvs/canGroup/steering_wheel"));
    EXPECT_FALSE(shown("Canvas/canvs/canGroup/buttons"));
    EXPECT_TRUE(shown("Canvas/canvs/arrow_start"));
    EXPECT_FALSE(bus().engine_running());
}

TEST_F(LevelSetUp, SoundOnGivesFullVolume) {
    // Starts from silence, so the 1 checked below has to be written by set-up.
    runtime->audio().set_master_volume(0);
    enter(2, 1);
    EXPECT_FLOAT_EQ(runtime->audio().master_volume(), 1);
}

TEST_F(LevelSetUp, ALevelLeftPausedStartsAtTimeScaleOne) {
    enter(1, 1);
    level().pause();
    EXPECT_DOUBLE_EQ(runtime->time().scale(), 0);
    // Loads directly, with the pause still in force, so nothing but the scene's own set-up can
    // bring the scale back to 1.
    runtime->load("gameplay");
    frames(2);
    EXPECT_DOUBLE_EQ(runtime->time().scale(), 1);
    // And the game clock runs again: a physics step happens.
    double t = runtime->time().time();
    frames(3);
    EXPECT_GT(runtime->time().time(), t);
}

// Level 0 matches no level in either mode, so the floor keeps its original texture, the bus stays
// at the origin and no sky is set, though the label still prints the number.
TEST_F(LevelSetUp, NoLevelNumberBuildsNothingAndLeavesTheBus) {
    enter(1, 0);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_FALSE(shown("levels/pk_level" + std::to_string(i)));
        EXPECT_FALSE(shown("levels/pr_level" + std::to_string(i)));
    }
    EXPECT_EQ(runtime->assets().get<Material>("floor_mat")->main_texture()->name(), "city_ground");
    Vec3 p = bus().origin();
    EXPECT_NEAR(p.x, 0, 0.05f);
    EXPECT_NEAR(p.z, 0, 0.05f);
    EXPECT_EQ(runtime->render().sky(), nullptr) << "no row of the sky table applies";
    EXPECT_EQ(level().levelno_txt->text, "0");
}

TEST_F(LevelSetUp, APickAndDropNumberInTheParkingModeBuildsThatLevelWithParkingRules) {
    enter(2, 4);
    // The mode stays 2 while a pick-and-drop number is now set as well. That number decides the
    // level root, sky, far clip and spawn point; the mode still decides the chances and the
    // torque, and the label shows the parking number, 4.
    mainmanu_shared::pk_levelno = 8;
    runtime->load("gameplay");
    frames(2);
    EXPECT_TRUE(shown("levels/pk_level8"));
    EXPECT_FALSE(shown("levels/pr_level4"));
    EXPECT_EQ(runtime->render().sky()->name(), "sky_dim");
    EXPECT_FLOAT_EQ(at("rc_camera").get_component<Camera>()->far_clip, 90);
    EXPECT_EQ(level().fail_count, 3);
    EXPECT_FLOAT_EQ(bus().engine_torque(), 5000);
    EXPECT_EQ(level().levelno_txt->text, "4");
    Vec3 p = bus().origin();
    EXPECT_NEAR(p.x, pk_spawn(8).x, 0.05f);
}

TEST_F(LevelSetUp, AShortSkyListIsLoggedNotReadPastItsEnd) {
    // Leaves entries 0 and 1, too few for the sky that parking asks for. Set-up must then log the
    // field's name and leave the sky unset.
    build = [](Scene& s) { s.find("spawn")->get_component<spoin>()->skybox1.resize(2); };
    enter(2, 1);
    EXPECT_EQ(runtime->render().sky(), nullptr);
    // Fatal when empty, because back() on an empty log is undefined.
    ASSERT_FALSE(runtime->device().error_log().empty());
    EXPECT_NE(runtime->device().error_log().back().find("skybox1"), std::string::npos);
}

}  // namespace
}  // namespace cb::test
