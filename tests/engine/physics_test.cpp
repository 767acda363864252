// The physics world of a scene, driven through the running app: bodies fall and rest,
// triggers enter, stay and exit from real contact, hidden objects leave without exit, bodies
// switch mode, and a package's Bullet body stands for a collider.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fixture.h"
#include "engine/physics_scenes.h"
#include "engine/physics_world.h"

namespace cb::test {
namespace {

using Build = std::function<void(Scene&)>;

// The app running one scene made by `build`.
struct Running : SceneFixture {
    // By the time the constructor returns, start() has run on an app whose one scene is "main", so
    // tests call run_for or frames straight away. The build lambdas capture nothing and can still
    // call GetParam(), because that is a static member.
    explicit Running(Build build) : SceneFixture({{"main", std::move(build)}}) { start(); }
};

// Table cases print and name their tests by their `name`.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
// googletest finds this overload by argument-dependent lookup, as the case structs live in this
// namespace. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// googletest takes only letters, digits and underscores in such names and wants them unique within
// a suite, hence case names like "body_then_collider".
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& c) {
    return c.param.name;
}

// Throws instead of returning null, so a mistyped path ends the test with a message and callers
// can chain on the result. Paths name children after a slash, as in "car/arm/sensor".
GameObject& object(SceneFixture& f, std::string_view path) {
    GameObject* o = f.scene().find(path);
    if (!o) throw std::logic_error("no object at " + std::string(path));
    return *o;
}
// The reference is to the live component, so its log goes on growing as the app runs. A test that
// wants to compare before and after has to copy the log first.
Recorder& rec(SceneFixture& f, std::string_view path) {
    Recorder* r = object(f, path).get_component<Recorder>();
    if (!r) throw std::logic_error("no recorder on " + std::string(path));
    return *r;
}
Vec3 pos(SceneFixture& f, std::string_view path) {
    return object(f, path).transform().position();
}

// ---- bodies

struct FallCase {
    const char* name;
    Build make_box;        // makes "box" at (0, 3, 0) with a unit collider and a dynamic body
    const char* collider;  // the object carrying the box's collider
};

// The same falling box put together in three ways. One test body serves all of them, so neither
// the order of adding parts nor the place of the collider may change the outcome.
class FallingBox : public testing::TestWithParam<FallCase> {};

TEST_P(FallingBox, LandsOnStaticGroundOnceAndRests) {
    Running f([](Scene& s) {
        recorder(s, box(s, "ground", {0, -0.5f, 0}, {20, 1, 20}));
        GetParam().make_box(s);
        // The recorder goes on the object with the body, even when the collider sits on the child
        // "shape". The hit expected here then shows that a contact also reaches the body's object.
        recorder(s, *s.find("box"));
    });
    // The centre falls 2.5 units, from 3 to 0.5, which takes about 0.7 s at 9.81 m/s² and ends at
    // about 7 m/s. The rest of the 4 s lets the box settle.
    f.run_for(4);
    // The ground is 1 high and centred at -0.5, so its top is at 0 and a unit box rests with its
    // centre at 0.5.
    EXPECT_NEAR(pos(f, "box").y, 0.5f, 0.02f);
    EXPECT_NEAR(pos(f, "box").x, 0.0f, 0.01f);
    EXPECT_LT(f.scene().find("box")->get_component<RigidBody>()->velocity().length(), 0.05f);
    // Comparing the whole log also rules out a second hit from a bounce or from contact points
    // changing while the box settles.
    EXPECT_EQ(rec(f, "box").log, std::vector<std::string>{"hit ground"});
    EXPECT_EQ(rec(f, "ground").log,
              std::vector<std::string>{std::string("hit ") + GetParam().collider});
    // Each side hears of the other with the normal pointing at itself and its own velocity
    // relative to the other's (the box came down at about 7 m/s).
    const Collision& hit = rec(f, "box").last_hit;
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.relative_velocity.y, -7.0f, 0.3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.1f);  // halfway into the first step's overlap
    EXPECT_NEAR(rec(f, "ground").last_hit.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(rec(f, "ground").last_hit.relative_velocity.y, 7.0f, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, FallingBox,
                         testing::Values(FallCase{"collider_then_body",
                                                  [](Scene& s) {
                                                      body(s, box(s, "box", {0, 3, 0}), false);
                                                  },
                                                  "box"},
                                         FallCase{"body_then_collider",
                                                  [](Scene& s) {
                                                      GameObject& o = s.create_object("box");
                                                      o.transform().set_local_position({0, 3, 0});
                                                      body(s, o, false);
                                                      // The body exists before it has any shape here, so
                                                      // the collider has to be taken into a body that was
                                                      // made earlier.
                                                      s.add<BoxCollider>(o);
                                                  },
                                                  "box"},
                                         FallCase{"collider_on_a_child",
                                                  [](Scene& s) {
                                                      GameObject& o = s.create_object("box");
                                                      o.transform().set_local_position({0, 3, 0});
                                                      body(s, o, false);
                                                      // The collider has no body of its own and belongs to
                                                      // the one on its parent. The ground still reports
                                                      // "shape", the object carrying the collider, and not
                                                      // "box".
                                                      box(s, "shape", {}, {1, 1, 1}, &o);
                                                  },
                                                  "shape"}),
                         case_name<FallCase>);

// What moves a static collider may be code moving its own object or a parent carrying it.
struct GroundMove {
    const char* name;
    const char* moved;  // the object code moves
};

// Both cases lower the ground by the same 3 units. In the second one only the parent's transform
// is written, so watching just the collider's own object would miss the move.
class StaticGroundMovedByCode : public testing::TestWithParam<GroundMove> {};

TEST_P(StaticGroundMovedByCode, IsSyncedAndTheBoxLandsAgain) {
    Running f([](Scene& s) {
        GameObject& site = s.create_object("site");
        box(s, "ground", {0, -0.5f, 0}, {20, 1, 20}, &site);
        // A static bystander from x 30 to 50, which neither case moves and the box cannot reach.
        box(s, "other", {40, -0.5f, 0}, {20, 1, 20});
        recorder(s, box(s, "box", {0, 1, 0}));
        body(s, *s.find("box"), false);
    });
    f.run_for(5);  // long enough for the box to fall asleep on the ground
    ASSERT_NEAR(pos(f, "box").y, 0.5f, 0.02f);
    GameObject& moved = object(f, GetParam().moved);
    // The ground's top goes from 0 to -3, so the box should come to rest at -3 + 0.5 = -2.5. A box
    // left asleep would stay hanging at 0.5.
    moved.transform().set_position(moved.transform().position() + Vec3{0, -3, 0});
    f.run_for(3);
    EXPECT_NEAR(pos(f, "box").y, -2.5f, 0.02f);
    // The second hit shows that the old contact was ended when the ground went away, and that the
    // landing counted as a new one.
    EXPECT_EQ(rec(f, "box").log, (std::vector<std::string>{"hit ground", "hit ground"}));
}

INSTANTIATE_TEST_SUITE_P(Physics, StaticGroundMovedByCode,
                         testing::Values(GroundMove{"itself", "site/ground"},
                                         GroundMove{"with_its_parent", "site"}),
                         case_name<GroundMove>);

// A trigger two levels below its body, on an arm that code swings from the front of the car
// to its back: the trigger goes with the arm, though neither the car nor the trigger's own
// object was touched.
TEST(Physics, ATriggerOnAMovedArmOfItsBodyGoesWithTheArm) {
    Running f([](Scene& s) {
        GameObject& car = box(s, "car", {0, 0, 0});
        body(s, car, true);
        GameObject& arm = s.create_object("arm", &car);
        arm.transform().set_local_position({0, 0, 3});
        recorder(s, trigger(s, "sensor", {}, {1, 1, 1}, &arm));
        box(s, "post", {0, 0, -3});
    });
    f.run_for(0.2);
    EXPECT_TRUE(rec(f, "car/arm/sensor").log.empty());
    f.scene().find("car/arm")->transform().set_local_position({0, 0, -3});
    f.run_for(0.2);
    EXPECT_EQ(rec(f, "car/arm/sensor").runs(),
              (std::vector<std::string>{"enter post", "stay post"}));
}

TEST(Physics, KinematicSwitchKeepsTheBodyAndStopsAndResumesFalling) {
    Running f([](Scene& s) { body(s, box(s, "box", {0, 50, 0}), false); });
    RigidBody& rb = *f.scene().find("box")->get_component<RigidBody>();
    // Kept to show at the end that switching modes changes this Bullet body in place and does not
    // replace it.
    btRigidBody* bullet_body = f.scene().physics().bullet_body(rb);
    f.run_for(0.5);
    // Half a second of free fall is about 1.2 units, so the box should be near 48.8. This makes
    // sure it was falling before it is stopped.
    ASSERT_LT(pos(f, "box").y, 49.0f);

    rb.set_kinematic(true);
    // Lets a frame pass with the body kinematic before the height is read, so that the exact
    // comparison below starts from a settled value.
    f.frames(1);
    const float held = pos(f, "box").y;
    f.run_for(1);
    // Exact equality is meant: nothing moves the object's transform while the body is kinematic,
    // so not even a rounding difference is allowed.
    EXPECT_EQ(pos(f, "box").y, held);
    EXPECT_EQ(rb.velocity().length(), 0.0f);

    rb.set_kinematic(false);
    f.run_for(0.5);
    // Falling again from rest covers about 1.2 units in this half second, well over the 0.5 asked
    // for.
    EXPECT_LT(pos(f, "box").y, held - 0.5f);
    EXPECT_EQ(f.scene().physics().bullet_body(rb), bullet_body);
    EXPECT_EQ(f.scene().physics().body_count(), 1u);
}

// Counts the physics steps it has seen.
struct StepCounter final : Behaviour {
    static constexpr const char* kTypeName = "StepCounter";
    // Tests take the number of steps from here because it depends on how frames divide into
    // physics steps, which is not exactly the run time over the step length.
    int steps = 0;
    void fixed_update() override { ++steps; }
};

TEST(Physics, DragTakesDragTimesTheStepOfTheVelocityEachStep) {
    Running f([](Scene& s) {
        GameObject& o = box(s, "puck", {});
        // set_field matches on the exact type, so the value has to be a float: 1.0 would look for
        // a double field and return false. Gravity is off so that drag alone changes the velocity.
        ASSERT_TRUE(set_field(body(s, o, false, false), "drag", 1.0f));
        // Launcher looks up the RigidBody in start() and dereferences it unchecked, so the object
        // must have its body by then.
        s.add<Launcher>(o).velocity = {5, 0, 0};
        s.add<StepCounter>(o);
    });
    f.run_for(1);
    const int n = f.scene().find("puck")->get_component<StepCounter>()->steps;
    // Guards the formula below, which with few or no steps would hold whether drag worked or not.
    ASSERT_GT(n, 40);
    const Vec3 v = f.scene().find("puck")->get_component<RigidBody>()->velocity();
    // With drag 1 and a step of 0.02 the velocity is divided by 1.02 each step. After 50 steps
    // that gives 5 / 1.02^50, about 1.858, while multiplying by 0.98 would give about 1.821, which
    // the tolerance tells apart.
    EXPECT_NEAR(v.x, 5 * std::pow(1 / 1.02, n), 1e-3);
    EXPECT_EQ(v.y, 0.0f);  // no gravity
}

TEST(Physics, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
    Running f([](Scene& s) {
        box(s, "ground", {0, -0.5f, 0}, {40, 1, 40});
        body(s, box(s, "crate", {0, 0.5f, 0}), false);
        // The pusher's front face starts at x -2.5 and the crate's near face is at -0.5, so at 2
        // units a second they meet after about 1 s and the pusher shoves for the other 2 s.
        GameObject& pusher = box(s, "pusher", {-3, 0.5f, 0}, {1, 1, 1});
        body(s, pusher, true);
        s.add<Mover>(pusher).velocity = {2, 0, 0};
    });
    f.run_for(3);
    EXPECT_NEAR(pos(f, "pusher").x, 3.0f, 0.05f);  // where its transform says, undisturbed
    // The pusher's front face ends near 3.5, so a crate that was not passed through has its centre
    // near 4 or beyond. The bound is loose because the crate may slide or turn.
    EXPECT_GT(pos(f, "crate").x, 2.0f);            // shoved ahead of it
}

// ---- collider shapes

struct ShapeCase {
    const char* name;
    bool on_body;   // the shape on a kinematic body (a compound part), or a static trigger
    float probe_x;  // a small probe box there
    bool touches;
};

// The probe positions tell the likely mistakes apart. Without the centre the box would span -1 to
// 1, and with an unscaled centre 0 to 2. Both would wrongly touch the probe at 0.5 and miss the
// one at 2.8.
class ScaledCenteredBox : public testing::TestWithParam<ShapeCase> {};

TEST_P(ScaledCenteredBox, SitsAtItsCentreScaledByTheObject) {
    // Scale 2 along x, unit size, centre 1 in local space: the box spans x 1 to 3.
    Running f([](Scene& s) {
        GameObject& o = s.create_object("shape");
        o.transform().set_local_scale({2, 1, 1});
        BoxCollider& c = s.add<BoxCollider>(o);
        ASSERT_TRUE(set_field(c, "center", Vec3{1, 0, 0}));
        recorder(s, o);
        // The probe reaches 0.1 to each side: at 2.8 it covers 2.7 to 2.9, inside the far end, and
        // at 3.3 it covers 3.2 to 3.4, past the end at 3.
        GameObject& probe = box(s, "probe", {GetParam().probe_x, 0, 0}, {0.2f, 0.2f, 0.2f});
        // Two objects without bodies report nothing, so each branch makes one side kinematic and
        // the other a trigger. Which side is which decides whether the shape under test is part of
        // a body or stands alone.
        if (GetParam().on_body) {
            body(s, o, true);
            probe.get_component<BoxCollider>()->set_trigger(true);
        } else {
            c.set_trigger(true);
            body(s, probe, true);
        }
    });
    f.frames(3);
    if (GetParam().touches) {
        // Has to be an ASSERT, as calling front() on an empty log would be undefined behaviour.
        ASSERT_FALSE(rec(f, "shape").log.empty());
        EXPECT_EQ(rec(f, "shape").log.front(), "enter probe");
    } else {
        // The streamed front() is evaluated only when the check fails, and then the log has an
        // entry to show.
        EXPECT_TRUE(rec(f, "shape").log.empty()) << rec(f, "shape").log.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, ScaledCenteredBox,
                         testing::Values(ShapeCase{"static_far_end", false, 2.8f, true},
                                         ShapeCase{"static_origin", false, 0.5f, false},
                                         ShapeCase{"static_beyond", false, 3.3f, false},
                                         ShapeCase{"body_far_end", true, 2.8f, true},
                                         ShapeCase{"body_origin", true, 0.5f, false},
                                         ShapeCase{"body_beyond", true, 3.3f, false}),
                         case_name<ShapeCase>);

// ---- which pairs report

struct PairCase {
    const char* name;
    Build build;         // "a" and "b" overlapping, both with recorders added by the test
    const char* expect;  // first entry of a's log, or "" for none
};

// The table as a whole says that a trigger reports when either side has a body, whichever side
// that is, and that two solids report only when one of them is dynamic.
class PairKinds : public testing::TestWithParam<PairCase> {};

TEST_P(PairKinds, ReportOnlyWhatTheyShould) {
    Running f([](Scene& s) {
        GetParam().build(s);
        // The recorders come after the build so that each case need only describe its colliders
        // and bodies. Both objects get one, because a pair has to be silent or heard on both
        // sides.
        recorder(s, *s.find("a"));
        recorder(s, *s.find("b"));
    });
    f.frames(5);
    // Made a std::string so that it can be tested for emptiness and joined with the other object's
    // name, as in "enter" + " b".
    const std::string expect = GetParam().expect;
    if (expect.empty()) {
        EXPECT_TRUE(rec(f, "a").log.empty()) << rec(f, "a").log.front();
        EXPECT_TRUE(rec(f, "b").log.empty()) << rec(f, "b").log.front();
    } else {
        ASSERT_FALSE(rec(f, "a").log.empty());
        EXPECT_EQ(rec(f, "a").log.front(), expect + " b");
        EXPECT_EQ(rec(f, "b").log.front(), expect + " a");
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PairKinds,
                         testing::Values(PairCase{"static_static",
                                                  [](Scene& s) {
                                                      box(s, "a", {});
                                                      // Unit boxes half a unit apart overlap by 0.5 along
                                                      // x, so silence in this case is due to the kind of
                                                      // pair and not to a lack of contact.
                                                      box(s, "b", {0.5f, 0, 0});
                                                  },
                                                  ""},
                                         PairCase{"static_kinematic",
                                                  [](Scene& s) {
                                                      box(s, "a", {});
                                                      body(s, box(s, "b", {0.5f, 0, 0}), true);
                                                  },
                                                  ""},
                                         PairCase{"static_trigger_static_trigger",
                                                  [](Scene& s) {
                                                      trigger(s, "a", {});
                                                      trigger(s, "b", {0.5f, 0, 0});
                                                  },
                                                  ""},
                                         PairCase{"static_trigger_static_solid",
                                                  [](Scene& s) {
                                                      trigger(s, "a", {});
                                                      box(s, "b", {0.5f, 0, 0});
                                                  },
                                                  ""},
                                         PairCase{"kinematic_kinematic",
                                                  [](Scene& s) {
                                                      body(s, box(s, "a", {}), true);
                                                      body(s, box(s, "b", {0.5f, 0, 0}), true);
                                                  },
                                                  ""},
                                         PairCase{"static_trigger_kinematic",
                                                  [](Scene& s) {
                                                      trigger(s, "a", {});
                                                      body(s, box(s, "b", {0.5f, 0, 0}), true);
                                                  },
                                                  "enter"},
                                         PairCase{
                                             "static_trigger_dynamic",
                                             [](Scene& s) {
                                                 trigger(s, "a", {});
                                                 // Gravity is off so that the body stays inside the
                                                 // trigger and does not fall out of it.
                                                 body(s, box(s, "b", {0.5f, 0, 0}), false, false);
                                             },
                                             "enter"},
                                         PairCase{"kinematic_trigger_static_solid",
                                                  [](Scene& s) {
                                                      // The body is on the trigger's side here, and that
                                                      // is enough for it to meet a static solid.
                                                      body(s, trigger(s, "a", {}), true);
                                                      box(s, "b", {0.5f, 0, 0});
                                                  },
                                                  "enter"},
                                         PairCase{"kinematic_trigger_static_trigger",
                                                  [](Scene& s) {
                                                      body(s, trigger(s, "a", {}), true);
                                                      trigger(s, "b", {0.5f, 0, 0});
                                                  },
                                                  "enter"},
                                         PairCase{"static_solid_dynamic",
                                                  [](Scene& s) {
                                                      box(s, "a", {});
                                                      // Raised by 0.9, so the boxes overlap by just 0.1
                                                      // and gravity holds b down on a while the solver
                                                      // parts them.
                                                      body(s, box(s, "b", {0, 0.9f, 0}), false);
                                                  },
                                                  "hit"},
                                         PairCase{"kinematic_dynamic",
                                                  [](Scene& s) {
                                                      body(s, box(s, "a", {}), true);
                                                      body(s, box(s, "b", {0, 0.9f, 0}), false);
                                                  },
                                                  "hit"}),
                         case_name<PairCase>);

// ---- trigger enter, stay and exit

struct PassCase {
    const char* name;
    bool kinematic;  // moved by its transform, or a dynamic body launched with a velocity
};

// The gate spans -1 to 1 and the car reaches 0.5 to each side, so they overlap while the car's
// centre is between -1.5 and 1.5. At 0.1 a step that is about 30 steps: the first is the enter and
// the other 29 or so are stays.
class ThroughTrigger : public testing::TestWithParam<PassCase> {};

TEST_P(ThroughTrigger, EntersStaysAndExitsOnceAtTheShapesEdges) {
    Running f([](Scene& s) {
        recorder(s, trigger(s, "gate", {}, {2, 2, 2}));
        GameObject& car = box(s, "car", {-4, 0, 0});
        recorder(s, car);
        body(s, car, GetParam().kinematic, false);
        if (GetParam().kinematic)
            s.add<Mover>(car).velocity = {5, 0, 0};
        else
            s.add<Launcher>(car).velocity = {5, 0, 0};
    });
    // At 5 units a second the car goes from -4 to about 8.5, far enough past 1.5 for the exit to
    // be heard and for a repeated one to show up.
    f.run_for(2.5);
    const Recorder& gate = rec(f, "gate");
    EXPECT_EQ(gate.runs(), (std::vector<std::string>{"enter car", "stay car", "exit car"}));
    EXPECT_EQ(gate.count("enter car"), 1);
    EXPECT_EQ(gate.count("exit car"), 1);
    // Three units of overlap at 0.1 a step, give or take the steps at the edges.
    EXPECT_NEAR(gate.count("stay car"), 29, 2);
    EXPECT_EQ(rec(f, "car").runs(),
              (std::vector<std::string>{"enter gate", "stay gate", "exit gate"}));
    // Entry and exit where the boxes meet and part, not where loose bounds would.
    const Recorder& car = rec(f, "car");
    // (A dynamic car has moved one more step by the time it hears of it.)
    EXPECT_GE(car.where.front().x, -1.55f);
    // The first overlapping step ends between -1.5 and -1.4. A dynamic car adds another 0.1, which
    // gives about -1.3 at the latest.
    EXPECT_LE(car.where.front().x, -1.25f);
    // The exit is heard on the first step past 1.5, so the car is at most 0.1 beyond that, or 0.2
    // when it is dynamic.
    EXPECT_GE(car.where.back().x, 1.5f);
    EXPECT_LE(car.where.back().x, 1.75f);
}

INSTANTIATE_TEST_SUITE_P(Physics, ThroughTrigger,
                         testing::Values(PassCase{"kinematic", true}, PassCase{"dynamic", false}),
                         case_name<PassCase>);

// Shows that a trigger fires on the shapes and not on their axis-aligned bounds. The dynamic case
// also needs the world to accept a position set by code, and not write the body's old one back.
class RotatedTrigger : public testing::TestWithParam<PassCase> {};

TEST_P(RotatedTrigger, OverlappingBoundsAloneDoNotFire) {
    Running f([](Scene& s) {
        GameObject& diamond = trigger(s, "diamond", {}, {2, 2, 2});
        // After the turn the face towards the car is 1 from the centre along the diagonal. The
        // car's nearest corner, at (0.85, 0.85), is about 1.2 away on that line, though its x and
        // z of 0.85 are inside the bounds.
        diamond.transform().set_local_euler({0, 45, 0});
        recorder(s, diamond);
        // Inside the diamond's bounds (which reach 1.41 along x and z), 0.2 clear of its face.
        GameObject& car = box(s, "car", {1.1f, 0, 1.1f}, {0.5f, 0.5f, 0.5f});
        body(s, car, GetParam().kinematic, false);
    });
    f.frames(20);
    // Makes sure that Bullet's broadphase did pair the two. Otherwise the empty log below would
    // prove nothing about the check on the exact shapes.
    EXPECT_GT(f.scene().physics().bullet().getPairCache()->getNumOverlappingPairs(), 0);
    EXPECT_TRUE(rec(f, "diamond").log.empty()) << rec(f, "diamond").log.front();

    f.scene().find("car")->transform().set_position({0.8f, 0, 0.8f});  // now 0.08 inside
    f.frames(3);
    ASSERT_FALSE(rec(f, "diamond").log.empty());
    EXPECT_EQ(rec(f, "diamond").log.front(), "enter car");
}

INSTANTIATE_TEST_SUITE_P(Physics, RotatedTrigger,
                         testing::Values(PassCase{"kinematic", true}, PassCase{"dynamic", false}),
                         case_name<PassCase>);

struct CarriedCase {
    const char* name;
    bool post_is_trigger;
};

// The sensor is a child of the car and has no body of its own, so it moves as part of the car's
// body. The post is tried both as a solid and as a trigger.
class CarriedTrigger : public testing::TestWithParam<CarriedCase> {};

TEST_P(CarriedTrigger, MovesWithItsBodyAndReportsToBothObjects) {
    Running f([](Scene& s) {
        GameObject& car = box(s, "car", {0, 0, 0});
        body(s, car, true);
        s.add<Mover>(car).velocity = {0, 0, 5};
        recorder(s, car);
        recorder(s, trigger(s, "sensor", {0, 0, 3}, {1, 1, 1}, &car));
        trigger(s, "cabin", {}, {0.8f, 0.8f, 0.8f}, &car);  // inside the car: never its own pair
        GameObject& post = GetParam().post_is_trigger ? trigger(s, "post", {0, 0, 10})
                                                      : box(s, "post", {0, 0, 10});
        recorder(s, post);
    });
    // The sensor reaches the post after 1.2 s, the car's own box would after 1.8 s.
    f.run_for(1.1);
    // After 1.1 s the car has gone 5.5 units and the sensor's front is at z 9, still short of the
    // post's face at 9.5.
    EXPECT_TRUE(rec(f, "car/sensor").log.empty());
    // This brings the sensor's front to about z 10.5, inside the post, while the car's own box
    // ends near 7.5. Whatever the car hears comes from the sensor.
    f.run_for(0.3);
    EXPECT_EQ(rec(f, "car/sensor").runs(), (std::vector<std::string>{"enter post", "stay post"}));
    // A trigger event goes to the collider's own object and also to the object with its body, so
    // the car's log reads the same as the sensor's.
    EXPECT_EQ(rec(f, "car").runs(), (std::vector<std::string>{"enter post", "stay post"}));
    // The post is told of the collider that touched it, so the name is "sensor" and not "car".
    EXPECT_EQ(rec(f, "post").runs(), (std::vector<std::string>{"enter sensor", "stay sensor"}));
}

INSTANTIATE_TEST_SUITE_P(Physics, CarriedTrigger,
                         testing::Values(CarriedCase{"static_solid_post", false},
                                         CarriedCase{"static_trigger_post", true}),
                         case_name<CarriedCase>);

TEST(Physics, ExitsOfAStepComeBeforeItsEnters) {
    Running f([](Scene& s) {
        trigger(s, "b", {5, 0, 0}, {2, 2, 2});  // joins first, so its pairs sort first
        trigger(s, "a", {}, {2, 2, 2});
        // Starts inside a and is small enough to fit wholly in either trigger, so that a single
        // move ends one overlap and begins the other.
        GameObject& car = box(s, "car", {}, {0.5f, 0.5f, 0.5f});
        body(s, car, true);
        recorder(s, car);
    });
    f.frames(4);  // two steps: the first frame of a run is at time 0
    f.scene().find("car")->transform().set_position({5, 0, 0});  // from a into b in one step
    f.frames(3);
    // Handling pairs simply in their sorted order would put "enter b" ahead of "exit a", since b
    // joined first. This order shows that the exits are sent as a group before the enters.
    EXPECT_EQ(rec(f, "car").runs(),
              (std::vector<std::string>{"enter a", "stay a", "exit a", "enter b", "stay b"}));
}

// One step with an exit, a collision enter, a trigger enter and a stay, whose colliders
// joined the world in the opposite order (the stay's first, the exit's last): the events come
// as the header promises, exits, then enters (trigger and collision, by id), then stays.
TEST(Physics, EventGroupsOfAStepComeInTheirOrderWhateverTheIds) {
    Running f([](Scene& s) {
        body(s, box(s, "stay_car", {0, 0, 0}, {0.5f, 0.5f, 0.5f}), true);
        trigger(s, "stay_gate", {0, 0, 0}, {2, 2, 2});
        body(s, box(s, "crate", {20, 0, 0}), false, false);
        body(s, box(s, "pusher", {23, 0, 0}), true);
        trigger(s, "enter_gate", {40, 0, 0}, {2, 2, 2});
        body(s, box(s, "enter_car", {45, 0, 0}, {0.5f, 0.5f, 0.5f}), true);
        trigger(s, "exit_gate", {60, 0, 0}, {2, 2, 2});
        body(s, box(s, "exit_car", {60, 0, 0}, {0.5f, 0.5f, 0.5f}), true);
    });
    f.frames(4);
    f.scene().find("pusher")->transform().set_position({20.9f, 0, 0});
    f.scene().find("enter_car")->transform().set_position({40, 0, 0});
    f.scene().find("exit_car")->transform().set_position({65, 0, 0});
    f.runtime->frame(0.02);  // one step
    using K = ContactEvent::Kind;
    auto kind_name = [](K k) {
        switch (k) {
            case K::trigger_enter:
                return "enter";
            case K::trigger_stay:
                return "stay";
            case K::trigger_exit:
                return "exit";
            case K::collision_enter:
                return "hit";
        }
        return "?";
    };
    std::vector<std::string> got;
    for (const ContactEvent& e : f.scene().physics().events()) {
        std::string a = e.a->game_object().name(), b = e.b->game_object().name();
        if (b < a) std::swap(a, b);
        got.push_back(std::string(kind_name(e.kind)) + " " + a + "/" + b);
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"exit exit_car/exit_gate", "hit crate/pusher",
                                        "enter enter_car/enter_gate", "stay stay_car/stay_gate"}));
}

// ---- leaving the world

struct HideCase {
    const char* name;
    const char* hidden;
    const char* watcher;
    const char* watched;
};

// The same overlap seen from both sides: once the moving body is hidden and the trigger watches,
// once the other way round.
class HiddenObject : public testing::TestWithParam<HideCase> {};

TEST_P(HiddenObject, GetsNoExitAndEntersAgainWhenShownStillOverlapping) {
    Running f([](Scene& s) {
        recorder(s, trigger(s, "gate", {}, {2, 2, 2}));
        GameObject& car = box(s, "car", {0.5f, 0, 0});
        body(s, car, true);
        recorder(s, car);
    });
    const auto& p = GetParam();
    f.frames(5);
    GameObject& hidden = *f.scene().find(p.hidden);
    hidden.set_active(false);
    // A copy, since the log itself keeps growing. It is taken after set_active, so an exit written
    // during that call would be in it too. The runs compared at the end rule that out.
    const auto before = rec(f, p.watcher).log;
    f.frames(10);
    EXPECT_EQ(rec(f, p.watcher).log, before);  // no exit, nothing at all

    hidden.set_active(true);
    f.frames(5);
    // The second enter shows that hiding forgot the pair. Had it been remembered, the stays before
    // and after would merge into one run.
    EXPECT_EQ(rec(f, p.watcher).runs(),
              (std::vector<std::string>{
                  std::string("enter ") + p.watched, std::string("stay ") + p.watched,
                  std::string("enter ") + p.watched, std::string("stay ") + p.watched}));
}

INSTANTIATE_TEST_SUITE_P(Physics, HiddenObject,
                         testing::Values(HideCase{"mover_hidden", "car", "gate", "car"},
                                         HideCase{"trigger_hidden", "gate", "car", "gate"}),
                         case_name<HideCase>);

// Hides whatever enters its trigger, as a pickup does.
struct Hider final : Behaviour {
    static constexpr const char* kTypeName = "Hider";
    void on_trigger_enter(Collider& other) override {
        GameObject* o = &other.game_object();
        // The collider that entered may be on a child, such as a car's roof. Hiding the body's
        // object takes all its parts along, and a collider without a body has just its own object
        // hidden.
        if (RigidBody* b = other.attached_rigidbody()) o = &b->game_object();
        // This happens while the step's events are still being handed out, so the world has to
        // check for objects that were hidden since the events were gathered.
        o->set_active(false);
    }
};

TEST(Physics, HidingTheOtherObjectInsideTriggerEnterStopsItsEvents) {
    Running f([](Scene& s) {
        GameObject& gate = trigger(s, "gate", {}, {4, 2, 2});
        recorder(s, gate);
        s.add<Hider>(gate);
        for (const char* name : {"car1", "car2"}) {
            // name[3] is the digit in "car1" or "car2", which puts the cars at x -0.8 and 0.8:
            // both inside the gate, which reaches 2 each way, and clear of each other.
            GameObject& car =
                box(s, name, {name[3] == '1' ? -0.8f : 0.8f, 0, 0}, {0.5f, 0.5f, 0.5f});
            body(s, car, false, false);
            box(s, "roof", {0, 0.4f, 0}, {0.5f, 0.2f, 0.5f}, &car);
            // With the car's own box and the roof, this makes three parts that overlap the gate in
            // the same step. One of them is a trigger, so both solid and trigger parts are
            // covered.
            trigger(s, "bumper", {0, 0, 0.4f}, {0.5f, 0.2f, 0.2f}, &car);
            recorder(s, car);
        }
    });
    f.frames(10);
    // Each part of each car entered in the same step, in the order the colliders joined; the
    // first part of a car hides it, so the rest of that car's events of the step are dropped.
    EXPECT_EQ(rec(f, "gate").log, (std::vector<std::string>{"enter car1", "enter car2"}));
    // The gate is told first and hides the car, so the car's own half of the same enter event is
    // dropped as well.
    EXPECT_EQ(rec(f, "car1").log, std::vector<std::string>{});
    EXPECT_FALSE(f.scene().find("car1")->active_self());
    EXPECT_FALSE(f.scene().find("car2")->active_self());
    // Hidden objects take their bodies out of the world, so neither of the two is counted.
    EXPECT_EQ(f.scene().physics().body_count(), 0u);
}

TEST(Physics, ChangingSizeAndTriggerFlagRebuildsTheCollider) {
    Running f([](Scene& s) {
        recorder(s, trigger(s, "gate", {}));
        body(s, box(s, "car", {2, 0, 0}), true);
    });
    // The same component is used throughout, so what changes below is the Bullet side of one
    // collider and not a new collider.
    BoxCollider& gate = *f.scene().find("gate")->get_component<BoxCollider>();
    f.frames(5);
    EXPECT_TRUE(rec(f, "gate").log.empty());

    // The gate now reaches x 2 where it reached 0.5, and the car's near face is at 1.5. Neither
    // object moves, so the enter can come only from the new size.
    gate.set_size({4, 1, 1});
    f.frames(3);
    EXPECT_EQ(rec(f, "gate").runs(), (std::vector<std::string>{"enter car", "stay car"}));

    gate.set_trigger(false);  // a static solid now: it no longer meets the kinematic car
    const auto before = rec(f, "gate").log.size();
    f.frames(5);
    EXPECT_EQ(rec(f, "gate").log.size(), before);

    gate.set_trigger(true);
    f.frames(2);
    // Index `before` is the first entry added since the switch. at() throws if there is none, and
    // "enter car" shows that the contact counts as new and not as a stay.
    EXPECT_EQ(rec(f, "gate").log.at(before), "enter car");
}

// ---- a package's body

// Stands in for the vehicle package: makes its own chassis body and lets it stand for the
// object's collider.
struct Chassis final : Behaviour {
    static constexpr const char* kTypeName = "Chassis";
    // The half extents give a unit cube, the default size of box(). Declared before the body, it
    // is destroyed after it, as the body keeps a plain pointer to its shape.
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> chassis;

    // Needs a BoxCollider already on the object, since the result of get_component is dereferenced
    // unchecked. The body enters the Bullet world first and is then attached to that collider.
    void awake() override {
        btVector3 inertia;
        shape.calculateLocalInertia(2, inertia);
        // No motion state is given, so Bullet takes the starting place from m_startWorldTransform,
        // which is filled in below from the object's position.
        btRigidBody::btRigidBodyConstructionInfo info(2, nullptr, &shape, inertia);
        Vec3 p = transform().position();
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        chassis = std::make_unique<btRigidBody>(info);
        chassis->setGravity({0, 0, 0});
        // addRigidBody gives a dynamic body the world's gravity unless this flag is set, so the
        // flag has to come before the body is added for the zero gravity to last.
        chassis->setFlags(BT_DISABLE_WORLD_GRAVITY);
        PhysicsWorld& w = game_object().scene().physics();
        w.bullet().addRigidBody(chassis.get());
        w.attach_external(*chassis, *game_object().get_component<BoxCollider>());
    }
    // Undoes awake in reverse order. Bullet holds a plain pointer to the body, so it must be out
    // of the world before the unique_ptr frees it.
    void on_destroy() override {
        PhysicsWorld& w = game_object().scene().physics();
        w.detach_external(*chassis);
        w.bullet().removeRigidBody(chassis.get());
    }
};

TEST(Physics, PackageBodyStandsForTheColliderAndItsRigidBody) {
    Running f([](Scene& s) {
        recorder(s, trigger(s, "toolcube", {0, 0, 5}, {4, 2, 1}));
        GameObject& bus = box(s, "bus", {0, 0, 0});
        // This RigidBody is what game code talks to, while the chassis does the moving. The launch
        // velocity, the hold and the release below all have to pass through to the chassis.
        body(s, bus, false, false);
        s.add<Chassis>(bus);
        recorder(s, bus);
        s.add<Launcher>(bus).velocity = {0, 0, 5};
    });
    Chassis& chassis = *f.scene().find("bus")->get_component<Chassis>();
    RigidBody& rb = *f.scene().find("bus")->get_component<RigidBody>();
    f.frames(1);
    // The engine's body now resolves to the package's own, so commands given to rb reach the
    // chassis.
    EXPECT_EQ(f.scene().physics().bullet_body(rb), chassis.chassis.get());
    // The toll cube and the chassis: the bus collider has no Bullet object of its own.
    EXPECT_EQ(f.scene().physics().bullet().getNumCollisionObjects(), 2);

    // The bus goes 5 units to z 5. It overlaps the cube while its centre is between z 4 and 6, so
    // it is stopped in the middle of it.
    f.run_for(1);
    EXPECT_NEAR(pos(f, "bus").z, 5.0f, 0.15f);  // written back from the chassis
    EXPECT_EQ(rec(f, "bus").runs(), (std::vector<std::string>{"enter toolcube", "stay toolcube"}));
    EXPECT_EQ(rec(f, "toolcube").log.front(), "enter bus");

    rb.set_kinematic(true);  // the toll holds the bus
    f.frames(2);
    const Vec3 held = pos(f, "bus");
    f.run_for(0.5);
    EXPECT_EQ(pos(f, "bus"), held);
    // The hold switches the package's body itself to kinematic, not some engine body beside it.
    EXPECT_TRUE(chassis.chassis->isKinematicObject());

    rb.set_kinematic(false);
    // The hold leaves the body without speed, so the bus needs a new velocity after the release to
    // drive on.
    rb.set_velocity({0, 0, 5});
    f.run_for(0.5);
    // Half a second at 5 units a second is 2.5, which takes the bus from about z 5 to 7.5, past
    // the end of the overlap at 6.
    EXPECT_GT(pos(f, "bus").z, held.z + 2);
    EXPECT_EQ(rec(f, "bus").log.back(), "exit toolcube");
}

TEST(Physics, ObjectsMovedFarAwayByCodeLeaveAtOnce) {
    // Traffic halted by markers must hear that they went, even when they were teleported:
    // Bullet drops stale pairs only a few a step, and keeps their last contact points.
    constexpr int kMarkers = 40;
    Running f([](Scene& s) {
        recorder(s, trigger(s, "sensor", {}, {4, 2, 4}));
        for (int i = 0; i < kMarkers; ++i) {
            GameObject& m = box(s, "m" + std::to_string(i),
                                {-1.5f + 0.075f * static_cast<float>(i), 0, 0}, {0.4f, 0.4f, 0.4f});
            body(s, m, true);
        }
    });
    f.frames(4);
    for (int i = 0; i < kMarkers; ++i)
        f.scene()
            .find("m" + std::to_string(i))
            ->transform()
            .set_position({30.0f + 2.0f * static_cast<float>(i), 0, 0});
    f.frames(3);
    const auto& log = rec(f, "sensor").log;
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("exit", 0) == 0; }),
              kMarkers);
}

TEST(Physics, APackageBodyKeepsItsInertiaAndSleepRuleThroughAHold) {
    Running f([](Scene& s) {
        GameObject& bus = box(s, "bus", {0, 0, 0});
        body(s, bus, false, false);
        s.add<Chassis>(bus);
    });
    Chassis& chassis = *f.scene().find("bus")->get_component<Chassis>();
    RigidBody& rb = *f.scene().find("bus")->get_component<RigidBody>();
    // A vehicle that must answer its throttle after any stop never sleeps, and tunes its
    // own inertia.
    chassis.chassis->forceActivationState(DISABLE_DEACTIVATION);
    // Three different values, far from the 1/3 that a unit box of mass 2 has about each axis, so
    // recomputing the inertia from the shape after the hold would show.
    chassis.chassis->setMassProps(2, {7, 8, 9});
    // setMassProps changes the inertia in the body's own axes. This brings the world-space tensor,
    // which the solver uses, into line with it.
    chassis.chassis->updateInertiaTensor();
    f.frames(2);
    rb.set_kinematic(true);
    f.frames(3);
    // Going back to dynamic has to restore the inertia and activation state the package had set,
    // and not the engine's own defaults.
    rb.set_kinematic(false);
    f.run_for(5);  // standing still long past Bullet's time to fall asleep
    EXPECT_EQ(chassis.chassis->getActivationState(), DISABLE_DEACTIVATION);
    // Bullet stores the inverse of the inertia, so the reciprocal is compared with the 7 and 9 set
    // above.
    const btVector3 inv = chassis.chassis->getInvInertiaDiagLocal();
    EXPECT_NEAR(1 / inv.x(), 7, 1e-3);
    EXPECT_NEAR(1 / inv.z(), 9, 1e-3);
}

TEST(Physics, DetachedPackageObjectNoLongerStandsForTheCollider) {
    Running f([](Scene& s) {
        recorder(s, trigger(s, "toolcube", {}, {4, 2, 2}));
        // The collider's own object is 100 units away while the chassis sits at the origin inside
        // the cube, so "enter bus" can come only from the chassis standing for the collider.
        box(s, "bus", {100, 0, 0});
    });
    PhysicsWorld& w = f.scene().physics();
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    // A plain collision object and not a rigid body, placed at the origin by its constructor.
    // Bullet keeps plain pointers to it and its shape, so both must outlive its stay in the world.
    btCollisionObject chassis;
    chassis.setCollisionShape(&shape);
    chassis.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet skips a pair when both of its objects are inactive, so the chassis is kept active
    // although it does not move.
    chassis.setActivationState(DISABLE_DEACTIVATION);
    w.bullet().addCollisionObject(&chassis, physics_group::kinematic, btBroadphaseProxy::AllFilter);
    w.attach_external(chassis, *f.scene().find("bus")->get_component<BoxCollider>());
    f.frames(4);  // two steps: the first frame of a run is at time 0
    EXPECT_EQ(w.bullet().getNumCollisionObjects(), 2);  // toolcube and chassis

    // Only the link to the collider is cut: the chassis stays in the Bullet world, still
    // overlapping the cube. The exit below therefore comes from the detach and not from a lost
    // contact.
    w.detach_external(chassis);
    f.frames(3);
    EXPECT_EQ(rec(f, "toolcube").runs(),
              (std::vector<std::string>{"enter bus", "stay bus", "exit bus"}));
    EXPECT_EQ(w.bullet().getNumCollisionObjects(), 3);  // the bus collider is static again
    // The chassis and its shape are locals destroyed before the app is, so the world must let go
    // of them here.
    w.bullet().removeCollisionObject(&chassis);
}

// ---- determinism

std::vector<unsigned char> scripted_run() {
    Running f([](Scene& s) {
        box(s, "ground", {0, -0.5f, 0}, {30, 1, 30});
        // Crates 1.1 apart in height, shifted sideways in turn and each turned 10 degrees more
        // than the last, fall into an untidy pile. Its many contacts would let a small difference
        // in their order grow into a visible one.
        for (int i = 0; i < 6; ++i) {
            GameObject& o = box(
                s, "crate" + std::to_string(i),
                {0.3f * static_cast<float>(i % 2), 0.6f + 1.1f * static_cast<float>(i), 0.1f * i});
            o.transform().set_local_euler({0, 10.0f * static_cast<float>(i), 0});
            body(s, o, false);
            recorder(s, o);
        }
        GameObject& pusher = box(s, "pusher", {-4, 0.5f, 0}, {1, 1, 2});
        body(s, pusher, true);
        // At 1.5 units a second for 5 s the pusher goes from x -4 to about 3.5, through the pile
        // near 0 and on through the zone, so the run has shoves and trigger events as well as
        // falls.
        s.add<Mover>(pusher).velocity = {1.5f, 0, 0};
        recorder(s, trigger(s, "zone", {2, 0.5f, 0}, {2, 1, 2}));
    });
    f.run_for(5);
    std::vector<unsigned char> state;
    // Appends raw bytes, so the runs are compared by bit pattern: even 0.0 against -0.0, which
    // compare equal as floats, would count as a difference.
    auto put = [&](const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        state.insert(state.end(), c, c + n);
    };
    // Objects are written in the scene's own order, so that order has to repeat as well as the
    // values.
    for (auto& o : f.scene().objects()) {
        Vec3 p = o->transform().position();
        Quat q = o->transform().rotation();
        put(&p, sizeof p);
        put(&q, sizeof q);
        // The contact logs are part of the state, so callbacks that came in another order are
        // caught even if the objects end up in the same places.
        if (auto* r = o->get_component<Recorder>())
            for (auto& e : r->log) put(e.data(), e.size());
    }
    return state;
}

TEST(Physics, SameScriptedRunGivesTheSameStateBitForBit) {
    // Each call builds and destroys a whole app in this one process, so the second run would also
    // show anything left over from the first.
    const auto first = scripted_run();
    const auto second = scripted_run();
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace cb::test
