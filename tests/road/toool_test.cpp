// The toll plaza: the bus held at a "toolcube", paid through with coins or with a rewarded
// video, the level's barrier opened on either way, and the bus released.
#include "road/toool.h"

#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/audio.h"
#include "road/road_fixture.h"
#include "state/shared_state.h"

namespace cb::test {
namespace {

// The bus drives north at 5 m/s from z = 0 towards the plaza's volume at z = 20.
constexpr const char* kPlaza = R"({"objects": [
  {"name": "Bus", "tag": "Player", "position": [0, 1.5, 0], "components": [
    {"type": "BoxCollider", "size": [2.5, 3, 10]},
    {"type": "RigidBody", "mass": 12000, "use_gravity": false},
    {"type": "Driver", "speed": 5},
    {"type": "toool",
     "tool_ani1": "plaza/barrier1", "tool_ani2": "plaza/barrier2", "tool_ani3": "plaza/barrier3",
     "tool_ani4": "plaza/barrier4", "tool_ani5": "plaza/barrier5", "tool_ani6": "plaza/barrier6",
     "tool_ani7": "plaza/barrier7", "tool_ani8": "plaza/barrier8", "tool_ani9": "plaza/barrier9",
     "cash_txt": "Canvas/tool_panel/cash_txt", "ad_txt": "Canvas/tool_panel/ad_txt",
     "cash_sound": "sounds/cash_sound", "door_sound": "sounds/door_sound",
     "tool_panel": "Canvas/tool_panel", "ad_loading_panel": "Canvas/tool_ad_loading_panel",
     "reward_panel": "Canvas/tool_reward_panel"}],
   "children": [
    {"name": "backcube", "tag": "backcube", "position": [0, 0, -5.5], "components": [
      {"type": "RigidBody", "is_kinematic": true},
      {"type": "BoxCollider", "size": [2.5, 3, 1], "is_trigger": true}]}]},
  {"name": "plaza", "position": [0, 0, 20], "children": [
    {"name": "toolcube", "tag": "toolcube", "position": [0, 1.5, 0],
     "components": [{"type": "BoxCollider", "size": [4, 3, 2], "is_trigger": true}]},
    {"name": "barrier1", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier2", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier3", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier4", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier5", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier6", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier7", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier8", "components": [{"type": "Animator", "enabled": false}]},
    {"name": "barrier9", "components": [{"type": "Animator", "enabled": false}]}]},
  {"name": "sounds", "children": [
    {"name": "cash_sound", "components": [{"type": "AudioSource"}]},
    {"name": "door_sound", "components": [{"type": "AudioSource"}]}]},
  {"name": "Canvas", "children": [
    {"name": "tool_panel", "active": false, "children": [
      {"name": "cash_txt", "active": false},
      {"name": "ad_txt", "active": false}]},
    {"name": "tool_reward_panel", "active": false},
    {"name": "tool_ad_loading_panel", "active": false}]}
]})";

// A fresh plaza scene for one level and one balance. Both are set in the constructor, so they are
// in place before enter() or load() brings the level up. Level 0 is parking and goes with mode 2,
// every other level with mode 1.
struct Plaza {
    explicit Plaza(int level, int coins = 0) : f(kPlaza) {
        mainmanu_shared::formode = level == 0 ? 2 : 1;
        mainmanu_shared::pk_levelno = level;
        f.store.set("coins", coins);
    }
    void enter(bool video = false) { f.enter(video); }
    // Drives up to the plaza until the bus is held; fails the test when it never is.
    void arrive() {
        // The bus's front starts at z = 5 and the volume's near face is at z = 19, so at 5 m/s the
        // contact comes after about 2.8 s, well within the limit of 10. A failed ASSERT leaves
        // only this function, so the calling test still runs on.
        ASSERT_TRUE(f.run_until([this] { return held(); }, 10))
            << "the bus never reached the plaza";
    }
    // The toll behaviour sits on the bus, not on the plaza. The scene has no buttons, so the tests
    // call its methods directly.
    toool& toll() { return f.get<toool>("Bus"); }
    RigidBody& body() { return f.get<RigidBody>("Bus"); }
    // Held means that the body is kinematic, so the driver's pushing no longer moves it. Both
    // arrival and release are judged by this flag.
    bool held() { return body().is_kinematic(); }
    float z() { return f.at("Bus").transform().position().z; }
    // The barriers whose animators are enabled, by number.
    std::vector<int> open_barriers() {
        std::vector<int> out;
        // The numbers come out in rising order, and the list is empty when nothing is open.
        // Comparing the whole list therefore also catches a wrong barrier opening beside the right
        // one.
        for (int i = 1; i <= 9; ++i)
            if (f.get<Animator>("plaza/barrier" + std::to_string(i)).enabled()) out.push_back(i);
        return out;
    }
    unsigned door_plays() { return f.get<AudioSource>("sounds/door_sound").play_count(); }
    RoadFixture f;
};

TEST(TollPlaza, ArrivingHoldsTheBusShowsThePanelAndHidesTheVolume) {
    Plaza p(1, 500);
    p.enter();
    EXPECT_FALSE(p.held());
    p.arrive();
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel"));
    EXPECT_FALSE(p.f.shown("plaza/toolcube"));
    // Held: the driver keeps pushing, the bus stays where it is.
    const float z = p.z();
    p.f.run_for(3);
    EXPECT_FLOAT_EQ(p.z(), z);
    EXPECT_TRUE(p.held());
    // Arriving alone opens nothing; that takes a payment or a reward.
    EXPECT_TRUE(p.open_barriers().empty());
}

TEST(TollPlaza, PayingTestsTheBalanceFirst) {
    struct Case {
        int coins;
        bool paid;
        int coins_after;
    };
    // The toll is 100 and the test is inclusive: 99 is refused and left untouched, 100 is accepted
    // and leaves 0, 2300 leaves 2200.
    const Case cases[] = {
        {0, false, 0}, {99, false, 99}, {100, true, 0}, {101, true, 1}, {2300, true, 2200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " coins");
        Plaza p(3, c.coins);
        p.enter();
        p.arrive();
        p.toll().coin();
        // The coins are taken and the panel closes within coin() itself, before the 2 s wait
        // begins. A refusal keeps the panel up and shows the cash notice on it.
        EXPECT_EQ(p.f.store.get("coins"), c.coins_after);
        EXPECT_EQ(p.f.shown("Canvas/tool_panel"), !c.paid);
        EXPECT_EQ(p.f.shown("Canvas/tool_panel/cash_txt"), !c.paid);
        EXPECT_FALSE(p.f.shown("Canvas/tool_panel/ad_txt"));
        // The barrier opens 2 s after paying, not before.
        p.f.run_for(1.9);
        // Still held in every case: a paid bus waits for its barrier, a refused one simply stays.
        EXPECT_TRUE(p.held());
        EXPECT_TRUE(p.open_barriers().empty());
        // This brings the total to 2.1 s, so the two checks lie 0.1 s on either side of the 2 s
        // mark.
        p.f.run_for(0.2);
        EXPECT_EQ(p.held(), !c.paid);
        EXPECT_EQ(p.door_plays(), c.paid ? 1u : 0u);
        EXPECT_EQ(p.open_barriers(), c.paid ? std::vector<int>{3} : std::vector<int>{});
        // Paying does not play the cash sound; the door sound is the only one heard.
        EXPECT_EQ(p.f.get<AudioSource>("sounds/cash_sound").play_count(), 0u);
    }
}

TEST(TollPlaza, AReleasedBusDrivesOnAndThePlazaDoesNotHoldItAgain) {
    Plaza p(3, 300);
    p.enter();
    p.arrive();
    const float held_at = p.z();
    p.toll().coin();
    p.f.run_for(2.1);
    ASSERT_FALSE(p.held());
    // Four seconds at 5 m/s is about 20 m, and the bound of 15 allows for getting up to speed. The
    // bus was held near z = 14, so 15 m more puts even its rear marker, 6 m behind the centre,
    // past the volume's far face at z = 21.
    p.f.run_for(4);
    EXPECT_GT(p.z(), held_at + 15);  // well past the volume
    EXPECT_FALSE(p.held());
    // 300 less one toll: driving on through the plaza does not charge a second time.
    EXPECT_EQ(p.f.store.get("coins"), 200);
    EXPECT_EQ(p.door_plays(), 1u);
}

// Which barrier each level opens, the same whether the toll was paid or a video was watched;
// a level without a barrier (parking, level 10) still releases the bus with the sound.
TEST(TollPlaza, EachLevelOpensItsOwnBarrierOnBothWaysThrough) {
    // Indexed by level. Levels 1 to 4 do not open the barrier of their own number, except level 3:
    // level 1 opens 4, level 2 opens 1 and level 4 opens 2. Levels 5 to 9 match their number, and
    // 0 and 10 open none.
    const std::vector<int> expected[] = {{}, {4}, {1}, {3}, {2}, {5}, {6}, {7}, {8}, {9}, {}};
    for (int level = 0; level <= 10; ++level) {
        for (bool paid : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "level " << level << (paid ? ", paid" : ", toll pass"));
            // Exactly one toll in the store for both ways, so the balance at the end tells them
            // apart: 0 after paying, 100 after a pass.
            Plaza p(level, 100);
            p.enter();
            p.arrive();
            if (paid) {
                p.toll().coin();
                p.f.run_for(2.1);
            } else {
                AdsManager_shared::r_count = 2;  // what the reward rule sets
                // The pass has no 2 s wait, unlike paying; the bus is free within these frames.
                p.f.frames(2);                   // the next physics step uses it
            }
            EXPECT_FALSE(p.held());
            EXPECT_FALSE(p.f.shown("Canvas/tool_panel"));
            EXPECT_EQ(p.open_barriers(), expected[level]);
            EXPECT_EQ(p.door_plays(), 1u);
            // The pass is used up by going back to 1, so one reward releases the bus once.
            EXPECT_EQ(AdsManager_shared::r_count, 1);
            EXPECT_EQ(p.f.store.get("coins"), paid ? 0 : 100);
        }
    }
}

TEST(TollPlaza, APassLeftFromBeforeTheLevelOpensNothing) {
    Plaza p(1, 0);
    p.f.create_service();
    // Set after the service exists and before the level loads, as a reward left over from earlier
    // would be. The check straight after load() shows that loading clears it, long before the bus
    // reaches the plaza.
    AdsManager_shared::r_count = 2;
    p.f.load();
    EXPECT_EQ(AdsManager_shared::r_count, 1);
    p.arrive();
    // Had the pass survived, the bus would be released within a few frames of arriving, so one
    // second is ample to notice it.
    p.f.run_for(1);
    EXPECT_TRUE(p.held());
    EXPECT_TRUE(p.open_barriers().empty());
}

TEST(TollPlaza, AWatchedVideoPassesTheBusWithoutCharging) {
    Plaza p(2, 40);
    p.enter(true);
    p.arrive();
    p.toll().reward_panel_on();
    EXPECT_TRUE(p.f.shown("Canvas/tool_reward_panel"));
    p.toll().rewrd();
    EXPECT_EQ(mainmanu_shared::reward_coins_count, 1);
    EXPECT_TRUE(p.f.shown("Canvas/tool_ad_loading_panel"));
    p.f.run_for(1.9);
    // The request goes out 2 s after rewrd(), with the loading panel up meanwhile; 1.9 s is just
    // short of that and 2.1 s just past it.
    EXPECT_EQ(p.f.calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
    p.f.run_for(0.2);
    EXPECT_EQ(p.f.calls("AdsManager.ShowAdmobRewardedVideoAd"), 1);
    EXPECT_EQ(p.f.video().shows, 1);
    EXPECT_FALSE(p.f.shown("Canvas/tool_reward_panel"));
    EXPECT_FALSE(p.f.shown("Canvas/tool_ad_loading_panel"));
    // The toll panel stays up under the video, the bus held.
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel"));
    EXPECT_TRUE(p.held());

    p.f.video().impression();
    // Earning is what grants the pass. The next test leaves out this one event and the bus stays
    // held.
    p.f.video().earn();
    p.f.video().close();
    p.f.frames(3);
    EXPECT_FALSE(p.held());
    EXPECT_FALSE(p.f.shown("Canvas/tool_panel"));
    EXPECT_EQ(p.open_barriers(), std::vector<int>{1});
    EXPECT_EQ(p.door_plays(), 1u);
    EXPECT_EQ(AdsManager_shared::r_count, 1);
    // 40 coins would not cover the toll of 100, so the release can only have come from the video.
    EXPECT_EQ(p.f.store.get("coins"), 40);
}

TEST(TollPlaza, AVideoClosedEarlyLeavesTheBusHeldAndBothWaysOpen) {
    Plaza p(4, 0);
    p.enter(true);
    p.arrive();
    p.toll().rewrd();
    p.f.run_for(2.1);
    ASSERT_EQ(p.f.video().shows, 1);
    p.f.video().impression();
    p.f.video().close();
    p.f.run_for(1);
    EXPECT_EQ(AdsManager_shared::r_count, 1);
    EXPECT_TRUE(p.held());
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel"));
    EXPECT_TRUE(p.open_barriers().empty());
    // Paying still works.
    p.f.store.set("coins", 100);
    p.toll().coin();
    p.f.run_for(2.1);
    EXPECT_FALSE(p.held());
    EXPECT_EQ(p.open_barriers(), std::vector<int>{2});
}

TEST(TollPlaza, NoConnectionAndTooFewCoinsSwapTheNotices) {
    Plaza p(5, 50);
    p.enter(true);
    p.arrive();
    // A successful rewrd() sets this to 1, so finding 2 afterwards shows that the offline call
    // turned back before reaching that point.
    mainmanu_shared::reward_coins_count = 2;
    p.f.device().set_network(false);
    p.toll().rewrd();
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel/ad_txt"));
    EXPECT_FALSE(p.f.shown("Canvas/tool_panel/cash_txt"));
    EXPECT_FALSE(p.f.shown("Canvas/tool_ad_loading_panel"));
    EXPECT_EQ(mainmanu_shared::reward_coins_count, 2);
    // 50 coins are too few. Each refusal shows its own notice and hides the other, so the two are
    // never up together, whichever comes first.
    p.toll().coin();
    EXPECT_FALSE(p.f.shown("Canvas/tool_panel/ad_txt"));
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel/cash_txt"));
    p.toll().rewrd();
    EXPECT_TRUE(p.f.shown("Canvas/tool_panel/ad_txt"));
    EXPECT_FALSE(p.f.shown("Canvas/tool_panel/cash_txt"));
    // Longer than the 2 s wait before a video, so a request wrongly left pending would show up
    // here.
    p.f.run_for(3);
    EXPECT_EQ(p.f.calls("AdsManager.ShowAdmobRewardedVideoAd"), 0);
    EXPECT_EQ(p.f.video().shows, 0);
    EXPECT_TRUE(p.held());
    EXPECT_EQ(p.f.store.get("coins"), 50);
}

TEST(TollPlaza, APauseStretchesThePaidWaitButNotTheWaitBeforeTheVideo) {
    {
        Plaza p(6, 100);
        p.enter();
        p.arrive();
        p.toll().coin();
        p.f.run_for(1);
        // One second of the wait has passed. run_for() goes on counting while game time stands
        // still, so the next 5 s add nothing to it: 1 + 0.9 s is still short of 2, and 0.2 s more
        // passes it.
        p.f.runtime->time().set_scale(0);
        p.f.run_for(5);
        EXPECT_TRUE(p.held());
        EXPECT_TRUE(p.open_barriers().empty());
        p.f.runtime->time().set_scale(1);
        p.f.run_for(0.9);
        EXPECT_TRUE(p.held());
        p.f.run_for(0.2);
        EXPECT_FALSE(p.held());
        EXPECT_EQ(p.open_barriers(), std::vector<int>{6});
    }
    {
        Plaza p(7, 0);
        p.enter(true);
        p.arrive();
        p.toll().rewrd();
        // Here the whole wait falls into the pause and the video still comes after 2 s, so this
        // wait runs on real time.
        p.f.runtime->time().set_scale(0);
        p.f.run_for(2.1);
        EXPECT_EQ(p.f.video().shows, 1);
        EXPECT_FALSE(p.f.shown("Canvas/tool_ad_loading_panel"));
    }
}

}  // namespace
}  // namespace cb::test
