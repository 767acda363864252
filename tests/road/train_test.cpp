// The railway crossing: the train for 20 s of game time, then the barrier arms for 2 s, and
// the scenery switches of a few levels.
#include "road/train.h"

#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/audio.h"
#include "road/road_fixture.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// The arms' clip runs 4 s, longer than the 2 s the crossing gives it.
constexpr const char* kAssets = R"({"clips": {"arm_down": {"length": 4, "tracks": [
  {"path": "arm", "property": "euler", "keys": [[0, 0, 0, 0], [4, 0, 0, 80]]}]}}})";

// The bus drives north at 10 m/s from z = 0; the "traincube" lies at z = 20. `ENV` is whether
// the scenery group starts shown.
constexpr const char* kCrossing = R"({"objects": [
  {"name": "Bus", "tag": "Player", "position": [0, 1.5, 0], "components": [
    {"type": "BoxCollider", "size": [2.5, 3, 10]},
    {"type": "RigidBody", "mass": 12000, "use_gravity": false},
    {"type": "Driver", "speed": 10},
    {"type": "train", "traain": "crossing/train", "t_sound": "crossing/t_sound",
     "m_env": "m_env", "stp_8": "crossing/stp_8", "b1": "crossing/b1", "b2": "crossing/b2"}]},
  {"name": "crossing", "position": [0, 0, 20], "children": [
    {"name": "traincube", "tag": "traincube", "position": [0, 1.5, 0],
     "components": [{"type": "BoxCollider", "size": [6, 3, 2], "is_trigger": true}]},
    {"name": "train", "active": false},
    {"name": "t_sound", "active": false,
     "components": [{"type": "AudioSource", "loop": true, "play_on_enable": true}]},
    {"name": "stp_8", "active": false},
    {"name": "b1", "components": [{"type": "Animator", "clip": "arm_down", "enabled": false}],
     "children": [{"name": "arm"}]},
    {"name": "b2", "components": [{"type": "Animator", "clip": "arm_down", "enabled": false}],
     "children": [{"name": "arm"}]}]},
  {"name": "m_env", "active": ENV}
]})";

// One crossing scene with its arm clip, for a given level and a scenery group that starts shown or
// hidden. The level is set before enter(), since the scenery switches depend on it from the first
// frame on.
struct Crossing {
    explicit Crossing(int level, bool env_shown = true) : f(scene(env_shown), {kAssets}) {
        mainmanu_shared::formode = level == 0 ? 2 : 1;
        mainmanu_shared::pk_levelno = level;
    }
    // Static because the constructor calls it to build `f`, before the object is complete.
    static std::string scene(bool env_shown) {
        std::string s = kCrossing;
        // The search is case-sensitive, so the lower-case "m_env" names are passed over and only
        // the placeholder is replaced.
        s.replace(s.find("ENV"), 3, env_shown ? "true" : "false");
        return s;
    }
    void arrive() {
        // The train appearing marks the start, and the later waits are counted from here. The
        // bus's front has 14 m to go to the volume, about 1.4 s at 10 m/s.
        ASSERT_TRUE(f.run_until([this] { return f.shown("crossing/train"); }, 5))
            << "the crossing never started";
    }
    // True when either arm's animator is enabled. A false result therefore proves that both have
    // stopped, while a true one does not prove that both run; the first test checks each arm for
    // that.
    bool arms_moving() { return arm(1).enabled() || arm(2).enabled(); }
    Animator& arm(int k) { return f.get<Animator>("crossing/b" + std::to_string(k)); }
    RoadFixture f;
};

TEST(RailwayCrossing, TheTrainRunsTwentySecondsThenTheArmsMoveForTwo) {
    Crossing c(3);
    c.f.enter();
    EXPECT_FALSE(c.f.shown("crossing/train"));
    c.arrive();
    // The volume is hidden as the train starts, as the toll plaza does with its own.
    EXPECT_FALSE(c.f.shown("crossing/traincube"));
    EXPECT_TRUE(c.f.shown("crossing/t_sound"));
    EXPECT_TRUE(c.f.get<AudioSource>("crossing/t_sound").is_playing());
    EXPECT_FALSE(c.arms_moving());

    c.f.run_for(19.9);
    EXPECT_TRUE(c.f.shown("crossing/train"));
    EXPECT_FALSE(c.arms_moving());
    // 20.1 s in all, just past the train's 20. The sound leaves with the train, and the arms start
    // at the same moment.
    c.f.run_for(0.2);
    EXPECT_FALSE(c.f.shown("crossing/train"));
    EXPECT_FALSE(c.f.shown("crossing/t_sound"));
    EXPECT_FALSE(c.f.get<AudioSource>("crossing/t_sound").is_playing());
    EXPECT_TRUE(c.arm(1).enabled());
    EXPECT_TRUE(c.arm(2).enabled());

    // 22.1 s after the start, just past the end of the arms' 2 s.
    c.f.run_for(2);
    EXPECT_FALSE(c.arms_moving());
    // The 4 s animation stopped half-way and holds there.
    const double reached = c.arm(1).time();
    EXPECT_NEAR(reached, 2.0, 0.05);
    const float angle = c.f.at("crossing/b1/arm").transform().local_rotation().z;
    c.f.run_for(5);
    // Exact equality is meant: a disabled animator does not advance, so neither its time nor the
    // arm's angle may drift at all.
    EXPECT_EQ(c.arm(1).time(), reached);
    EXPECT_EQ(c.f.at("crossing/b1/arm").transform().local_rotation().z, angle);
    EXPECT_FALSE(c.f.shown("crossing/train"));
}

TEST(RailwayCrossing, APauseStretchesBothWaits) {
    Crossing c(0);
    c.f.enter();
    c.arrive();
    c.f.run_for(10);
    c.f.runtime->time().set_scale(0);
    // Longer than the whole 20 s wait, so a wait on real time would have ended here. In game time
    // it is still at 10 s, and the 9.9 s after the pause bring it to 19.9.
    c.f.run_for(30);
    EXPECT_TRUE(c.f.shown("crossing/train"));
    c.f.runtime->time().set_scale(1);
    c.f.run_for(9.9);
    EXPECT_TRUE(c.f.shown("crossing/train"));
    c.f.run_for(0.2);
    EXPECT_FALSE(c.f.shown("crossing/train"));
    ASSERT_TRUE(c.arms_moving());
    // The arms have run about 0.1 s by now. The 10 s pause would outlast their 2 s if it counted,
    // and the 2 s after it complete them.
    c.f.runtime->time().set_scale(0);
    c.f.run_for(10);
    EXPECT_TRUE(c.arms_moving());
    EXPECT_LT(c.arm(1).time(), 0.2);  // the arms do not move during the pause either
    c.f.runtime->time().set_scale(1);
    c.f.run_for(2);
    EXPECT_FALSE(c.arms_moving());
}

// What each level does to the scenery: on the first frame and at the crossing.
TEST(RailwayCrossing, TheLevelTableSwitchesTheScenery) {
    struct Case {
        int level;
        bool env_at_load;
        bool env_after_first_frame;
        bool env_after_crossing;
        bool stp_8_after_crossing;
    };
    // Levels 1, 5 and 7 show the scenery at the crossing. Levels 4 and 6 hide it on the first
    // frame, and level 8 hides it at the crossing and shows stp_8 instead. The other levels leave
    // it as loaded, which level 0 proves from both starting states.
    const Case cases[] = {
        {1, false, false, true, false},  {5, false, false, true, false},
        {7, false, false, true, false},  {4, true, false, false, false},
        {6, true, false, false, false},  {8, true, true, false, true},
        {0, true, true, true, false},    {0, false, false, false, false},
        {2, false, false, false, false}, {3, true, true, true, false},
        {9, false, false, false, false}, {10, true, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", scenery at load "
                                        << (k.env_at_load ? "shown" : "hidden"));
        Crossing c(k.level, k.env_at_load);
        c.f.enter();
        // Checked before arrive(), since the crossing may switch the scenery again: on level 8 it
        // is still shown here and hidden afterwards.
        EXPECT_EQ(c.f.shown("m_env"), k.env_after_first_frame);
        c.arrive();
        EXPECT_EQ(c.f.shown("m_env"), k.env_after_crossing);
        EXPECT_EQ(c.f.shown("crossing/stp_8"), k.stp_8_after_crossing);
        // The train and the arms run on every level.
        c.f.run_for(20.1);
        EXPECT_TRUE(c.arms_moving());
    }
}

}  // namespace
}  // namespace cb::test
