// What the bus shows of its state, on the real bus with a small set of visual objects: lamps
// that follow the brake, the gear and the indicators, wheels that roll and steer, doors at
// the stop, the cockpit's instruments, and the body that goes with the paint.
#include "vehicle/bus_visuals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/assets.h"
#include "vehicle/bus_scene.h"

namespace cb::test {
namespace {

// Binds a behaviour's reference fields to objects by path, as the scene loader would.
struct Bind final : FieldVisitor {
    // Holds the scene by reference, so a Bind must not outlive it.
    Bind(Scene& s, std::map<std::string, std::vector<std::string>> p)
        : scene(s), paths(std::move(p)) {}
    // Called for each field that fields() offers. A name without an entry leaves its field as it
    // was, and the kind of reference decides how the paths are used: a single object or component
    // takes only the first, a list takes them all. The object named for a component field must
    // exist, as it is dereferenced.
    void visit(std::string_view name, FieldRef ref) override {
        auto it = paths.find(std::string(name));
        if (it == paths.end()) return;
        const auto& p = it->second;
        if (auto* o = std::get_if<GameObject**>(&ref)) {
            **o = scene.find(p[0]);
        } else if (auto* c = std::get_if<ComponentRef>(&ref)) {
            // The path names an object, not a component, so each of its components is offered and
            // the reference itself tells which types fit.
            for (const auto& comp : scene.find(p[0])->components())
                if (c->accepts(comp.get())) c->set(comp.get());
        } else if (auto* l = std::get_if<ListRef>(&ref)) {
            // The list gets its size first, because at(i) refers to an element that must already
            // be there. The order of the paths becomes the order of the list.
            l->resize(p.size());
            for (std::size_t i = 0; i < p.size(); ++i)
                *std::get<GameObject**>(l->at(i)) = scene.find(p[i]);
        }
    }
    Scene& scene;
    std::map<std::string, std::vector<std::string>> paths;
};

// Creates the object at the scene's root when `parent` is null. A path that finds nothing also
// yields null, so parents must be created before their children.
GameObject& child(Scene& s, const char* name, const char* parent, Vec3 at = {}) {
    GameObject& o = s.create_object(name, parent ? s.find(parent) : nullptr);
    o.transform().set_local_position(at);
    return o;
}

// Passed to BusScene::build as `extra`, which runs once the Bus is complete. The objects come
// first and the binding last, since Bind looks up each path while fields() runs.
void build_visuals(Scene& s) {
    child(s, "visual", "Bus", {0, -0.85f, 0.5f});
    for (const char* n : {"brake_lamps", "reverse_lamps", "panel", "steering_wheel", "needle",
                          "gear_D", "gear_N", "gear_R"})
        child(s, n, "Bus/visual");
    // The outer object is the switch, hidden while the indicator is off, and the lamp inside it is
    // what blinks. Keeping them apart lets the blinking leave the switch alone.
    for (const char* n : {"left_ind_light", "right_ind_light"}) {
        child(s, n, "Bus").set_active(false);
        child(s, "lamp", (std::string("Bus/") + n).c_str());
    }
    // A visible panel opens the doors, so it starts hidden to have them closed.
    s.find("Bus/visual/panel")->set_active(false);
    // Each front wheel is two objects: the outer one steers about up and the tyre inside it rolls
    // about right. Neither rotation then disturbs the other, and a test can read each one by
    // itself.
    child(s, "wheel_fl", "Bus/visual", {-1.05f, 0.5f, 3});
    child(s, "wheel_fr", "Bus/visual", {1.05f, 0.5f, 3});
    child(s, "tyre", "Bus/visual/wheel_fl");
    child(s, "tyre", "Bus/visual/wheel_fr");
    child(s, "door_back", "Bus/visual", {1.25f, 0.3f, 4.45f});
    child(s, "door_forward", "Bus/visual", {1.25f, 0.3f, 5.05f});
    auto& v = s.add<BusVisuals>(*s.find("Bus/visual"));
    const std::string r = "Bus/visual/";
    // The order matters in the lists: gear_lamps follows the gear numbers, D for 0, N for 1 and R
    // for 2.
    Bind bind(s, {{"bus", {"Bus"}},
                  {"brake_lamps", {r + "brake_lamps"}},
                  {"reverse_lamps", {r + "reverse_lamps"}},
                  {"left_indicator", {"Bus/left_ind_light"}},
                  {"right_indicator", {"Bus/right_ind_light"}},
                  {"steered", {r + "wheel_fl", r + "wheel_fr"}},
                  {"wheels", {r + "wheel_fl/tyre", r + "wheel_fr/tyre"}},
                  {"doors_back", {r + "door_back"}},
                  {"doors_forward", {r + "door_forward"}},
                  {"stop_panel", {r + "panel"}},
                  {"steering_wheel", {r + "steering_wheel"}},
                  {"needle", {r + "needle"}},
                  {"gear_lamps", {r + "gear_D", r + "gear_N", r + "gear_R"}}});
    v.fields(bind);
}

// The angle of a rotation about `axis`, signed by that axis, in degrees.
float turn_about(Quat q, Vec3 axis) {
    // A unit quaternion holds the axis times the sine of half the angle, and the cosine in w. For
    // 90 degrees about up, y and w are both 0.707, atan2 gives 45 degrees and doubling gives 90.
    // This holds for rotations about `axis` alone; negating the quaternion shifts the result by
    // 360.
    Vec3 v{q.x, q.y, q.z};
    return 2 * std::atan2(dot(v, axis), q.w) * 180 / kPi;
}

class BusVisualsTest : public ::testing::Test {
  protected:
    // GoogleTest calls this before each test, so each one gets its own scene with a bus at rest.
    void SetUp() override {
        fixture = std::make_unique<SceneFixture>(
            std::vector<std::pair<std::string, SceneFixture::Builder>>{
                {"main", [](Scene& s) { BusScene::build(s, {}, build_visuals); }}});
        fixture->start();
        run(1);  // the bus settles on its springs
    }
    Scene& scene() { return fixture->scene(); }
    GameObject& at(const std::string& p) { return *scene().find(p); }
    // Looks at the parents too: a lamp that is itself active under a hidden parent counts as dark.
    bool lit(const std::string& p) { return at(p).active_in_hierarchy(); }
    BusController& bus() { return bus_of(scene()); }
    BusVisuals& visuals() { return *at("Bus/visual").get_component<BusVisuals>(); }
    void run(double seconds) { steps(*fixture, seconds); }
    Vec3 local(const std::string& p) { return at(p).transform().local_position(); }

    std::unique_ptr<SceneFixture> fixture;
};

// Each change is followed by five steps, so that the lamps can catch up with the state. The drive
// lamp is checked before any gear is set, which also fixes drive as the starting gear.
TEST_F(BusVisualsTest, BrakeLampsFollowTheBrakeAndReversingLampsTheGear) {
    EXPECT_FALSE(lit("Bus/visual/brake_lamps"));
    bus().set_brake(1);
    run(0.1);
    EXPECT_TRUE(lit("Bus/visual/brake_lamps"));
    bus().set_brake(0);
    run(0.1);
    EXPECT_FALSE(lit("Bus/visual/brake_lamps"));

    EXPECT_FALSE(lit("Bus/visual/reverse_lamps"));
    EXPECT_TRUE(lit("Bus/visual/gear_D"));
    bus().set_gear_direction(2);
    run(0.1);
    EXPECT_TRUE(lit("Bus/visual/reverse_lamps"));
    EXPECT_TRUE(lit("Bus/visual/gear_R"));
    EXPECT_FALSE(lit("Bus/visual/gear_D"));
    bus().set_gear_direction(1);
    run(0.1);
    EXPECT_FALSE(lit("Bus/visual/reverse_lamps"));
    EXPECT_TRUE(lit("Bus/visual/gear_N"));
}

// Only the switch object is turned on here; the lamp below it has to change by itself.
TEST_F(BusVisualsTest, AnIndicatorSwitchedOnBlinksAndTheOtherStaysDark) {
    at("Bus/left_ind_light").set_active(true);
    int on = 0, off = 0, changes = 0;
    bool was = lit("Bus/left_ind_light/lamp");
    for (int i = 0; i < 80; ++i) {  // 1.6 s: two periods
        run(0.02);
        bool now = lit("Bus/left_ind_light/lamp");
        (now ? on : off) += 1;
        changes += now != was;
        was = now;
        EXPECT_FALSE(lit("Bus/right_ind_light/lamp"));
    }
    // Two periods of 0.8 s make four halves with at least three changes between them. The 80
    // samples must split almost evenly, at worst 42 to 38.
    EXPECT_GE(changes, 3);
    EXPECT_NEAR(on, off, 4);
}

// The roll is checked against the distance covered, then the steering against the controller's own
// angle.
TEST_F(BusVisualsTest, WheelsRollWithTheSpeedAndTheFrontOnesSteer) {
    bus().set_speed_kmh(18);  // 5 m/s: 10 rad/s on a 0.5 m wheel
    float before = visuals().wheel_turn();
    run(0.1);
    // The turn wraps at 360, so the difference is brought back into range: from 350 to 47 gives
    // -303, and adding 360 gives 57. That is about what 5 m/s for 0.1 s on a 0.5 m radius makes, 1
    // radian or 57.3 degrees.
    float turned = std::fmod(visuals().wheel_turn() - before + 360.0f, 360.0f);
    EXPECT_NEAR(turned, bus().forward_speed_kmh() / 3.6f * 0.1f / 0.5f * 180 / kPi, 6);
    // A turn above 180 is compared as its negative equivalent, for example 300 as -60, because
    // turn_about gives a signed angle.
    EXPECT_NEAR(
        turn_about(at("Bus/visual/wheel_fl/tyre").transform().local_rotation(), Vec3::right()),
        visuals().wheel_turn() > 180 ? visuals().wheel_turn() - 360 : visuals().wheel_turn(), 0.5f);

    bus().set_steer(1);
    run(1);
    float steer = bus().steer_angle();
    // Without a real steering angle the comparisons below could pass with wheels that never turn.
    ASSERT_GT(steer, 5);
    for (const char* w : {"Bus/visual/wheel_fl", "Bus/visual/wheel_fr"})
        EXPECT_NEAR(turn_about(at(w).transform().local_rotation(), Vec3::up()), steer, 0.5f) << w;
    // The steering wheel turns with the input, clockwise for the right.
    EXPECT_LT(
        turn_about(at("Bus/visual/steering_wheel").transform().local_rotation(), Vec3::forward()),
        -90);
}

// The scale sweeps 240 degrees over 120 km/h, from 120 on the left at zero to -120 on the right,
// so 60 km/h points straight up.
TEST_F(BusVisualsTest, TheNeedleShowsTheSpeedOnItsScale) {
    float at_rest =
        turn_about(at("Bus/visual/needle").transform().local_rotation(), Vec3::forward());
    EXPECT_NEAR(at_rest, 120, 1);  // zero lies 120 degrees left of the top
    bus().set_speed_kmh(60);
    run(0.02);
    // The speed is read back because the step just run may have moved it off 60, and the needle
    // must match the actual value.
    float kmh = bus().speed_kmh();
    EXPECT_NEAR(turn_about(at("Bus/visual/needle").transform().local_rotation(), Vec3::forward()),
                120 - 240 * kmh / 120, 1);
}

// The two leaves part by 0.55 m each along z and also move outwards in x. All positions are
// compared with those taken while closed.
TEST_F(BusVisualsTest, DoorsOpenWhileThePanelShowsAndCloseAfterTheHold) {
    Vec3 back = local("Bus/visual/door_back"), forward = local("Bus/visual/door_forward");
    at("Bus/visual/panel").set_active(true);
    run(1.5);
    EXPECT_FLOAT_EQ(visuals().doors_open(), 1);
    EXPECT_NEAR(local("Bus/visual/door_back").z, back.z - 0.55f, 1e-4);
    EXPECT_NEAR(local("Bus/visual/door_forward").z, forward.z + 0.55f, 1e-4);
    EXPECT_GT(local("Bus/visual/door_back").x, back.x);
    at("Bus/visual/panel").set_active(false);
    run(2.5);  // held open 3 s after the panel goes
    EXPECT_FLOAT_EQ(visuals().doors_open(), 1);
    // This is 4.5 s after the panel went: the 3 s hold is over and 1.5 s remain for closing, the
    // same time that sufficed for opening.
    run(2.0);
    EXPECT_FLOAT_EQ(visuals().doors_open(), 0);
    EXPECT_NEAR(local("Bus/visual/door_back").z, back.z, 1e-4);
    EXPECT_NEAR(local("Bus/visual/door_forward").x, forward.x, 1e-4);
}

// ---- The body that goes with the paint

TEST(BusBodyTest, ShowsTheBodyOfThePaintAndKeepsItForAnUnknownPaint) {
    // The material and textures are declared before the fixture, so they are destroyed after the
    // scene that points at them. The vector must keep its size, since the scene holds the
    // addresses of its elements.
    Material paint;
    std::vector<Texture> paints(3);
    // Belongs to no list, so it stands for a paint without a body.
    Texture other;
    paint.set_main_texture(&paints[0]);
    SceneFixture f({{"main", [&](Scene& s) {
                         GameObject& bus = s.create_object("bus");
                         for (const char* n : {"a", "b", "c"}) s.create_object(n, &bus);
                         auto& body = s.add<BusBody>(bus);
                         // Bind handles only objects and components, while this behaviour also
                         // needs assets. A local struct cannot capture variables, so the pointers
                         // below must be filled in before fields() is called.
                         struct Fill final : FieldVisitor {
                             void visit(std::string_view n, FieldRef ref) override {
                                 if (n == "paint") std::get<AssetRef>(ref).set(paint);
                                 if (n == "paints") {
                                     auto& l = std::get<ListRef>(ref);
                                     l.resize(textures->size());
                                     for (std::size_t i = 0; i < textures->size(); ++i)
                                         std::get<AssetRef>(l.at(i)).set(&(*textures)[i]);
                                 }
                                 if (n == "bodies") {
                                     // Body i belongs to texture i, so both lists must have the
                                     // same order: "a" goes with the first paint and "c" with the
                                     // third.
                                     auto& l = std::get<ListRef>(ref);
                                     l.resize(3);
                                     for (std::size_t i = 0; i < 3; ++i)
                                         *std::get<GameObject**>(l.at(i)) =
                                             scene->find(std::string("bus/") + "abc"[i]);
                                 }
                             }
                             Material* paint;
                             std::vector<Texture>* textures;
                             Scene* scene;
                         } fill;
                         fill.paint = &paint;
                         fill.textures = &paints;
                         fill.scene = &s;
                         body.fields(fill);
                     }}});
    f.start();
    f.frames(1);
    // Collects the letter after "bus/" of each active body. Two visible bodies would give two
    // letters, so comparing with a single one proves that the others are hidden.
    auto shown = [&] {
        std::string out;
        for (const char* n : {"bus/a", "bus/b", "bus/c"})
            if (f.scene().find(n)->active_self()) out += n[4];
        return out;
    };
    EXPECT_EQ(shown(), "a");
    paint.set_main_texture(&paints[2]);
    f.frames(1);
    EXPECT_EQ(shown(), "c");
    // The unknown paint comes after "c", not at the start, so that keeping the current body can be
    // told from falling back to the first.
    paint.set_main_texture(&other);
    f.frames(1);
    EXPECT_EQ(shown(), "c");
    // A known paint must still work after an unknown one.
    paint.set_main_texture(&paints[1]);
    f.frames(1);
    EXPECT_EQ(shown(), "b");
}

}  // namespace
}  // namespace cb::test
