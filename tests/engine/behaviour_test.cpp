// Hooks, their order, activation, and lifetimes, through scenes built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

#include "engine/physics_world.h"
#include "engine/scheduler.h"
#include "fixture.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"

namespace cb::test {
namespace {

// Scenes built by lambdas are run for a chosen number of frames, and the hooks of small test
// behaviours append "id.hook" lines to this list, which the tests compare with an exact order or
// search. The list is global, so one test's lines would leak into the next unless it is cleared
// first: BehaviourTest does that in SetUp, the parameterised suite in its body. Many tests clear
// it again after a warm-up frame, so that only the frame under test is compared. Builders hand out
// pointers to what they create, and these are usable only while that object lives.
std::vector<std::string> g_log;

class Probe : public Behaviour {
  public:
    static constexpr const char* kTypeName = "Probe";
    std::string id = "p";
    void awake() override { g_log.push_back(id + ".awake"); }
    void on_enable() override { g_log.push_back(id + ".on_enable"); }
    void start() override { g_log.push_back(id + ".start"); }
    // Physics steps are counted but not logged, so exact log comparisons don't depend on how many
    // steps a frame happens to take.
    void fixed_update() override { ++fixed; }
    void update() override {
        ++updates;
        if (log_updates) g_log.push_back(id + ".update");
    }
    void late_update() override {
        if (log_updates) g_log.push_back(id + ".late_update");
    }
    void on_disable() override { g_log.push_back(id + ".on_disable"); }
    void on_destroy() override { g_log.push_back(id + ".on_destroy"); }
    int fixed = 0;
    int updates = 0;
    // Off by default, so a log normally holds lifecycle hooks only; a test turns it on when the
    // place of update and late_update in the frame matters.
    bool log_updates = false;
};

struct Killer : Behaviour {
    static constexpr const char* kTypeName = "Killer";
    GameObject* victim = nullptr;
    void update() override {
        // Idle until a test names a victim. The pointer is cleared after the one destroy call,
        // because the object is gone by the next frame and must not be touched again.
        if (!victim) return;
        victim->destroy();
        victim = nullptr;
    }
};

struct Loader : Behaviour {
    static constexpr const char* kTypeName = "Loader";
    void update() override {
        if (go) {
            ctx().scenes().load("second");
            // Resets the request, so one go leads to one load even if this behaviour gets another
            // update.
            go = false;
            loaded_during_frame = ctx().scenes().active_name() == "second";
        }
    }
    bool go = false;
    bool loaded_during_frame = true;
};

struct BehaviourTest : ::testing::Test {
    void SetUp() override { g_log.clear(); }
};

// The id is set only after add returns, so a hook that ran inside add would log the default "p".
// The expected "a.awake" therefore also shows that hooks wait until the builder has finished with
// the object.
Probe& add_probe(Scene& s, GameObject& o, std::string id) {
    auto& p = s.add<Probe>(o);
    p.id = std::move(id);
    return p;
}

TEST_F(BehaviourTest, LoadWakesActiveObjectsAndDefersHiddenOnes) {
    GameObject* hidden = nullptr;
    SceneFixture f({{"main", [&](Scene& s) {
                         auto& a = s.create_object("a");
                         add_probe(s, a, "a");
                         auto& h = s.create_object("h");
                         h.set_active(false);
                         add_probe(s, h, "h");
                         hidden = &h;
                     }}});
    f.start();
    // The hidden object logs nothing at load, and "a.start" is missing because start waits for the
    // first frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.awake", "a.on_enable"}));
    f.frames(1);
    EXPECT_EQ(g_log.back(), "a.start");
    g_log.clear();
    // Showing the object runs awake and on_enable inside the call; no frame passes before the
    // check, which is why "h.start" is not expected.
    hidden->set_active(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"h.awake", "h.on_enable"}));
    // A second showing repeats on_enable but not awake, which happens once in a behaviour's life.
    hidden->set_active(false);
    hidden->set_active(true);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"h.awake", "h.on_enable", "h.on_disable", "h.on_enable"}));
}

TEST_F(BehaviourTest, ParentActivityGovernsChildren) {
    GameObject* parent = nullptr;
    Probe* child = nullptr;
    SceneFixture f({{"main", [&](Scene& s) {
                         parent = &s.create_object("parent");
                         auto& c = s.create_object("child", parent);
                         child = &add_probe(s, c, "c");
                     }}});
    f.start();
    f.frames(1);
    parent->set_active(false);
    // Hiding the parent leaves the child's own flag set and changes only the combined state, so
    // showing the parent again brings the child back without touching it.
    EXPECT_FALSE(child->game_object().active_in_hierarchy());
    EXPECT_TRUE(child->game_object().active_self());
    f.frames(3);
    EXPECT_EQ(child->updates, 1);
    parent->set_active(true);
    f.frames(2);
    // One update before hiding, none in the three hidden frames and two after showing gives 3.
    // Start is not repeated on the way back.
    EXPECT_EQ(child->updates, 3);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "c.start"), 1);
}

TEST_F(BehaviourTest, FrameOrderIsFixedThenUpdateThenSequencesThenLate) {
    struct Orderly : Probe {
        Sequence seq() {
            for (;;) {
                // The wait comes before the log line, so the sequence begun in start first logs
                // when a later frame resumes it, and then once per frame. The loop has no end of
                // its own.
                co_await next_frame();
                g_log.push_back("sequence");
            }
        }
        void start() override { start_sequence(seq()); }
        void fixed_update() override { g_log.push_back("fixed"); }
    };
    SceneFixture f({{"main", [&](Scene& s) {
                         auto& o = s.create_object("o");
                         auto& p = s.add<Orderly>(o);
                         p.log_updates = true;
                     }}});
    f.start();
    f.frames(1, 0.02);  // exactly one physics step
    g_log.clear();
    // The first frame has used up start and launched the sequence, so this one shows the steady
    // order with a single entry per phase.
    f.frames(1, 0.02);
    EXPECT_EQ(g_log, (std::vector<std::string>{"fixed", "p.update", "sequence", "p.late_update"}));
}

TEST_F(BehaviourTest, FixedStepsFollowGameTime) {
    Probe* p = nullptr;
    SceneFixture f({{"main", [&](Scene& s) { p = &add_probe(s, s.create_object("o"), "p"); }}});
    f.start();
    // One second of game time gives 50 steps, so a step is 0.02 s. At scale 0 the count stays at
    // 50, and at scale 2 one real second is two game seconds, adding 100 for a total of 150. The
    // loop in run_for ends at scale 0 because it watches real time, not game time.
    f.run_for(1.0);
    EXPECT_EQ(p->fixed, 50);
    f.runtime->time().set_scale(0);
    f.run_for(1.0);
    EXPECT_EQ(p->fixed, 50);
    f.runtime->time().set_scale(2);
    f.run_for(1.0);
    EXPECT_EQ(p->fixed, 150);
}

TEST_F(BehaviourTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Probe* a = nullptr;
    Probe* b = nullptr;
    Killer* k = nullptr;
    SceneFixture f({{"main", [&](Scene& s) {
                         // The killer is created before b, so its update comes first in the frame.
                         // That makes b's later update proof that a destroyed object still
                         // finishes the frame.
                         k = &s.add<Killer>(s.create_object("k"));
                         a = &add_probe(s, s.create_object("a"), "a");
                         auto& bo = s.create_object("b");
                         b = &add_probe(s, bo, "b");
                         add_probe(s, s.create_object("b_child", &bo), "bc");
                     }}});
    f.start();
    k->victim = &b->game_object();
    b->log_updates = true;
    g_log.clear();
    f.frames(1);
    // Destroyed objects finish the frame.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "b.update"), g_log.end());
    EXPECT_EQ(f.scene().find("b"), nullptr);
    // b ran its frame (it is after the killer), then both b and its child were torn down.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "b.on_destroy"), g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "bc.on_destroy"), g_log.end());
    // The killer and probe a remain, one behaviour on each of two objects; b took its child with
    // it. From here b points to a destroyed behaviour, so only a may be read.
    EXPECT_EQ(f.scene().behaviours().size(), 2u);
    EXPECT_EQ(f.scene().object_count(), 2u);
    EXPECT_EQ(a->updates, 1);
}

TEST_F(BehaviourTest, SceneLoadHappensAtFrameEndAndKeepsKeptObjects) {
    Loader* l = nullptr;
    Probe* kept = nullptr;
    SceneFixture f({{"first",
                     [&](Scene& s) {
                         l = &s.add<Loader>(s.create_object("l"));
                         auto& k = s.create_object("kept");
                         kept = &add_probe(s, k, "kept");
                     }},
                    {"second", [&](Scene& s) { add_probe(s, s.create_object("n"), "n"); }}});
    f.start();
    // Marked before the load is requested; otherwise the probe would go away with the first scene
    // and the reads through its pointer below would be invalid.
    f.runtime->keep_across_loads(kept->game_object());
    f.frames(1);
    l->go = true;
    g_log.clear();
    f.frames(1);
    EXPECT_EQ(f.runtime->active_name(), "second");
    // The index is the scene's position in the list given to the fixture, so "second" is 1.
    EXPECT_EQ(f.runtime->active_index(), 1);
    // The loader itself is gone; the kept object lives on and never heard of the change.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "kept.on_disable"), 0);
    int before = kept->updates;
    f.frames(2);
    EXPECT_EQ(kept->updates, before + 2);
    // Loading by index from outside a frame also takes effect by the end of the next one. The
    // builder of "first" runs again and overwrites l and kept, so neither means the earlier object
    // afterwards.
    f.runtime->load(0);
    f.frames(1);
    EXPECT_EQ(f.runtime->active_name(), "first");
}

// Keeps its object across loads in its next update, then lists the scene it came from.
struct Keeper : Behaviour {
    static constexpr const char* kTypeName = "Keeper";
    // Also serves as the run-once switch: null means there is nothing to do, and update clears it
    // when the lists have been walked.
    std::vector<std::string>* seen = nullptr;
    // Stored by the builder, because the object belongs to another scene once it has been kept and
    // could no longer lead back to this one.
    Scene* from = nullptr;
    void update() override {
        if (!seen) return;
        ctx().scenes().keep_across_loads(game_object());
        // What a script or a tool walks right after the move, before the frame ends.
        for (Behaviour* b : from->behaviours()) seen->push_back(b ? b->type_name() : "null");
        // Cameras and sounds are written down only when null, so whole lists add nothing and the
        // expected result stays at the behaviours' names alone.
        for (Camera* c : from->cameras())
            if (!c) seen->push_back("null camera");
        for (AudioSource* a : from->audio_sources())
            if (!a) seen->push_back("null sound");
        seen = nullptr;
    }
};

// Keeping an object across loads moves its behaviours, animators and cameras to the kept
// scene at once; what the engine hands out of either scene has no empty entry, in the frame of
// the move included.
TEST_F(BehaviourTest, KeepingAnObjectLeavesNoEmptyEntryInTheListsHandedOut) {
    std::vector<std::string> seen;
    SceneFixture f({{"first", [&](Scene& s) {
                         add_probe(s, s.create_object("before"), "before");
                         auto& k = s.create_object("kept");
                         auto& keeper = s.add<Keeper>(k);
                         keeper.seen = &seen;
                         keeper.from = &s;
                         s.add<Camera>(k);
                         s.add<Animator>(k);
                         s.add<AudioSource>(k);
                         add_probe(s, s.create_object("after"), "after");
                     }}});
    f.start();
    f.frames(1);
    auto no_null = [](const auto& list) {
        return std::find(list.begin(), list.end(), nullptr) == list.end();
    };
    for (Scene* s : {&f.scene(), &f.runtime->kept()}) {
        SCOPED_TRACE(s->name());
        EXPECT_TRUE(no_null(s->behaviours()));
        EXPECT_TRUE(no_null(s->cameras()));
    }
    // These are "before" and "after", on either side of the moved object in load order. Keeper is
    // absent since it had already left, and a gap in its place would have shown up as "null".
    EXPECT_EQ(seen, (std::vector<std::string>{"Probe", "Probe"}));
    EXPECT_EQ(f.scene().behaviours().size(), 2u);
    EXPECT_EQ(f.runtime->kept().cameras().size(), 1u);
    // Both lists stay whole through the frame's end and later frames.
    f.frames(2);
    EXPECT_TRUE(no_null(f.scene().behaviours()));
    EXPECT_EQ(f.scene().behaviours().size(), 2u);
}

// What a pass sees when a hook earlier in it shows, hides, switches or adds behaviours: the
// same as a walk over every behaviour in load order, checking each when its turn comes.
struct Stepper : Behaviour {
    static constexpr const char* kTypeName = "Stepper";
    std::string id;
    std::function<void(Scene&)> act;  // run once, from this behaviour's fixed_update
    void start() override { g_log.push_back(id + ".start"); }
    void fixed_update() override {
        g_log.push_back(id + ".fixed");
        // The exchange empties act before the call, so the action runs once and the callable stays
        // alive in a temporary while it changes the scene. The log line above comes first, so
        // "b.fixed" precedes whatever the action causes.
        if (act) std::exchange(act, nullptr)(game_object().scene());
    }
};

struct PassCase {
    // Also used as the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(Scene&)> act;    // what the middle stepper "b" does in its turn
    std::vector<std::string> expected;  // the log of that one physics step
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of raw bytes; it
// has to stay in the namespace of PassCase.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangesDuringAPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(ChangesDuringAPass, AreSeenAsAWalkOverEveryBehaviourWouldSeeThem) {
    g_log.clear();
    Stepper* b = nullptr;
    SceneFixture f({{"main", [&](Scene& s) {
                         // Load order is early, a, b, c, d, with both ends hidden. As b acts in
                         // the middle, a case can change something whose turn is over or something
                         // still to come.
                         auto& early = s.create_object("early");
                         early.set_active(false);
                         s.add<Stepper>(early).id = "early";
                         for (const char* id : {"a", "b", "c"}) {
                             auto& st = s.add<Stepper>(s.create_object(id));
                             st.id = id;
                             if (st.id == "b") b = &st;
                         }
                         auto& hidden = s.create_object("d");
                         hidden.set_active(false);
                         s.add<Stepper>(hidden).id = "d";
                     }}});
    f.start();
    // Gets the starts of a, b and c out of the way. The hidden two have not started yet, so a
    // start in the compared log belongs to a behaviour the action showed or added.
    f.frames(1, 0.02);
    b->act = GetParam().act;
    g_log.clear();
    f.frames(1, 0.02);
    EXPECT_EQ(g_log, GetParam().expected);
}

// The path must name an object that holds a Stepper, as both results are dereferenced directly.
Stepper& stepper(Scene& s, const char* path) {
    return *s.find(path)->get_component<Stepper>();
}

// What counts is the state at each behaviour's turn. While b acts, d is still ahead, so showing it
// gives both "d.start" and "d.fixed"; early is already behind, so it only gets its start later in
// the frame.
INSTANTIATE_TEST_SUITE_P(
    Behaviour, ChangesDuringAPass,
    ::testing::Values(PassCase{"nothing", nullptr, {"a.fixed", "b.fixed", "c.fixed"}},
                      PassCase{"hiding_a_later_one",
                               [](Scene& s) { s.find("c")->set_active(false); },
                               {"a.fixed", "b.fixed"}},
                      PassCase{"hiding_an_earlier_one",
                               [](Scene& s) { s.find("a")->set_active(false); },
                               {"a.fixed", "b.fixed", "c.fixed"}},
                      PassCase{"showing_a_later_one_starts_it_in_the_same_pass",
                               [](Scene& s) { s.find("d")->set_active(true); },
                               {"a.fixed", "b.fixed", "c.fixed", "d.start", "d.fixed"}},
                      PassCase{"switching_a_later_one_off_and_on",
                               [](Scene& s) {
                                   // By the time c's turn comes it is enabled again, so it steps
                                   // once as usual, and having started before it does not start
                                   // again.
                                   stepper(s, "c").set_enabled(false);
                                   stepper(s, "c").set_enabled(true);
                               },
                               {"a.fixed", "b.fixed", "c.fixed"}},
                      PassCase{"hiding_itself_and_showing_an_earlier_one",
                               [](Scene& s) {
                                   // Two changes behind or at the running position: neither may
                                   // make the pass skip c or run a twice.
                                   s.find("b")->set_active(false);
                                   s.find("a")->set_active(false);
                                   s.find("a")->set_active(true);
                               },
                               {"a.fixed", "b.fixed", "c.fixed"}},
                      // Its turn in this pass is over; the list grew before the running one,
                      // which must not run again.
                      PassCase{"showing_an_earlier_hidden_one_waits_for_the_next_pass",
                               [](Scene& s) { s.find("early")->set_active(true); },
                               {"a.fixed", "b.fixed", "c.fixed", "early.start"}},
                      // Not in this pass; the frame's start pass, which comes after it, starts it.
                      PassCase{"adding_one_to_a_shown_object_waits_for_the_next_pass",
                               [](Scene& s) {
                                   // The id is set after add returns and still appears in
                                   // "new.start", since start runs later in the frame.
                                   auto& late = s.add<Stepper>(*s.find("a"));
                                   late.id = "new";
                               },
                               {"a.fixed", "b.fixed", "c.fixed", "new.start"}}),
    [](const ::testing::TestParamInfo<PassCase>& c) { return std::string(c.param.name); });

TEST_F(BehaviourTest, ABehaviourAddedDuringThePhysicsPassStartsThatFrameAndStepsFromTheNext) {
    Stepper* a = nullptr;
    SceneFixture f({{"main", [&](Scene& s) {
                         a = &s.add<Stepper>(s.create_object("a"));
                         a->id = "a";
                     }}});
    f.start();
    f.frames(1, 0.02);
    // Runs in the first compared frame only, so the second shows the added behaviour stepping
    // without another being added.
    a->act = [](Scene& s) { s.add<Stepper>(*s.find("a")).id = "new"; };
    g_log.clear();
    f.frames(1, 0.02);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.fixed", "new.start"}));
    g_log.clear();
    f.frames(1, 0.02);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.fixed", "new.fixed"}));
}

}  // namespace
}  // namespace cb::test
