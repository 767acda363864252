// Timed sequences and timers: game time against real time, and lifetimes.
#include <gtest/gtest.h>

#include "engine/scheduler.h"
#include "fixture.h"

namespace cb::test {
namespace {

// Runs coroutine sequences and invoke timers in a one-object scene and checks when, or whether,
// they continue. The scene's setup callback stores the Waiter in w, and SetUp starts the fixture
// and runs one frame before each test body. Resumed coroutines and ping append a name and the real
// time to log, which when() searches afterwards.
struct Waiter : Behaviour {
    static constexpr const char* kTypeName = "Waiter";
    std::vector<std::pair<std::string, double>> log;  // what, real time
    GameObject* hide_self_on_step = nullptr;

    void note(const std::string& what) { log.emplace_back(what, ctx().time().real_time()); }
    Sequence game_wait(double s) {
        co_await game_seconds(s);
        note("game");
    }
    Sequence real_wait(double s) {
        co_await real_seconds(s);
        note("real");
    }
    Sequence two_steps() {
        co_await game_seconds(1);
        note("step1");
        if (hide_self_on_step) hide_self_on_step->set_active(false);
        note("after hide");  // the current step finishes
        co_await game_seconds(1);
        note("step2");
    }
    void ping() { note("ping"); }
};

struct SequenceTest : ::testing::Test {
    Waiter* w = nullptr;
    // Keep w declared above f: members initialise in order, so a pointer stored while f is being
    // built would not be reset to null.
    SceneFixture f{{{"main", [this](Scene& s) { w = &s.add<Waiter>(s.create_object("w")); }}}};
    void SetUp() override {
        f.start();
        f.frames(1);
    }
    // Gives the time of the first entry with this name, or -1 if nothing logged it, which the
    // tests read as "has not happened".
    double when(const std::string& what) {
        for (auto& [n, t] : w->log)
            if (n == what) return t;
        return -1;
    }
};

TEST_F(SequenceTest, GameTimeWaitsStandStillAtScaleZeroRealTimeWaitsDoNot) {
    double t0 = f.runtime->time().real_time();
    w->start_sequence(w->game_wait(2));
    w->start_sequence(w->real_wait(2));
    f.runtime->time().set_scale(0);
    f.run_for(5);
    EXPECT_NEAR(when("real") - t0, 2.0, 1.0 / 60 + 1e-9);
    EXPECT_EQ(when("game"), -1);
    f.runtime->time().set_scale(1);
    f.run_for(2.1);
    // 5 s stood still at scale 0 plus 2 s of game time makes 7; the tolerance is one frame at 60
    // fps.
    EXPECT_NEAR(when("game") - t0, 7.0, 1.0 / 60 + 1e-9);
}

TEST_F(SequenceTest, WaitEndsOnTheFrameItsTimeIsReached) {
    // 0.25 s at 60 fps is 15 frames; summed float frame times must not make it 16.
    double t0 = f.runtime->time().real_time();
    w->invoke(&Waiter::ping, 0.25);
    f.frames(14);
    EXPECT_EQ(when("ping"), -1);
    f.frames(1);
    EXPECT_NEAR(when("ping") - t0, 0.25, 1e-6);
}

TEST_F(SequenceTest, HidingTheObjectEndsSequencesAndTimersAndShowingDoesNotRevive) {
    w->start_sequence(w->game_wait(1));
    w->invoke(&Waiter::ping, 1);
    // Ten frames are well short of 1 s, so both waits are still pending when the object is hidden.
    f.frames(10);
    w->game_object().set_active(false);
    // No frame runs between hiding and counting, so the scheduler must drop its entries at once.
    EXPECT_EQ(f.scene().scheduler().sequence_count(), 0u);
    EXPECT_EQ(f.scene().scheduler().timer_count(), 0u);
    w->game_object().set_active(true);
    f.run_for(2);
    EXPECT_TRUE(w->log.empty());
}

TEST_F(SequenceTest, ASequenceThatHidesItsObjectFinishesItsStepOnly) {
    w->hide_self_on_step = &w->game_object();
    w->start_sequence(w->two_steps());
    // Long enough for both one-second waits, so a missing "step2" means the second wait never
    // resumed.
    f.run_for(3);
    std::vector<std::string> names;
    for (auto& [n, t] : w->log) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"step1", "after hide"}));
}

TEST_F(SequenceTest, CancelInvokeAndIsInvoking) {
    w->invoke(&Waiter::ping, 0.5);
    EXPECT_TRUE(w->is_invoking(&Waiter::ping));
    w->cancel_invoke(&Waiter::ping);
    EXPECT_FALSE(w->is_invoking(&Waiter::ping));
    f.run_for(1);
    EXPECT_EQ(when("ping"), -1);
}

TEST_F(SequenceTest, SequencesDieWithTheSceneAndAnotherSceneLoadIsClean) {
    w->start_sequence(w->game_wait(1));
    f.runtime->load("main");
    f.frames(1);
    EXPECT_EQ(f.scene().scheduler().sequence_count(), 0u);
    f.run_for(2);  // no resume into the destroyed behaviour (the sanitizer build checks)
}

}  // namespace
}  // namespace cb::test
