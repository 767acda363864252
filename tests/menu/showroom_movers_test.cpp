// The two presentation movers: CameraaaRotatee circling a point, roratee spinning in place.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/fixture.h"
#include "menu/cameraaa_rotatee.h"
#include "menu/field_binding.h"
#include "menu/roratee.h"

namespace cb::test {
namespace {

// Compares by component with a small tolerance, as the positions come from many small float
// rotations.
void expect_near(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// The mover turns 20 degrees a second for each unit of `speedMod`, so 0.6 gives 12 and 1.5 gives
// 30. A negative value circles the other way.
struct OrbitCase {
    float speed_mod;
    float degrees_after_one_second;
};
inline std::ostream& operator<<(std::ostream& os, const OrbitCase& k) {
    return os << "speedMod " << k.speed_mod;
}

class Orbit : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(Orbit, CirclesTheTargetsFirstPositionWhileFacingIt) {
    GameObject* mover = nullptr;
    GameObject* target = nullptr;
    // The scene is built when the app starts, so both pointers are null until then and are
    // captured by reference.
    SceneFixture app({{"mainmanu", [&](Scene& s) {
                           target = &s.create_object("bus");
                           target->transform().set_position({1, 0, 2});
                           mover = &s.create_object("spot");
                           // Ten units to the side of the target and three above it. This offset
                           // (10, 3, 0) is what the expected position turns about the vertical
                           // axis.
                           mover->transform().set_position({11, 3, 2});
                           auto& r = s.add<CameraaaRotatee>(*mover);
                           bind_ref(r, "target", *target);
                           set_value(r, "speedMod", GetParam().speed_mod);
                       }}});
    app.start();
    app.frames(1);                                  // start takes the centre and faces it
    target->transform().set_position({50, 0, 50});  // later moves are not followed
    app.frames(60);
    const Vec3 centre{1, 0, 2};
    // Every frame turns by its own frame time, so the angle follows the game clock.
    const float turned =
        GetParam().degrees_after_one_second * static_cast<float>(app.runtime->time().time());
    expect_near(mover->transform().position(),
                centre + Quat::angle_axis(turned, Vec3::up()) * Vec3{10, 3, 0});
    // Facing the centre: forward lies in the vertical plane through it.
    Vec3 to_centre = (centre - mover->transform().position()).normalized();
    Vec3 fwd = mover->transform().forward();
    // The cross product of the two horizontal directions is zero when they are parallel, but also
    // when the mover faces straight away; the dot product below rules that out.
    EXPECT_NEAR(fwd.x * to_centre.z - fwd.z * to_centre.x, 0, 1e-3f);
    // From this offset a level gaze gives 10 / sqrt(109), about 0.96, so both a level and a tilted
    // view of the centre pass.
    EXPECT_GT(dot(fwd, to_centre), 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Menu, Orbit,
                         ::testing::Values(OrbitCase{0.6f, 12}, OrbitCase{0, 0},
                                           OrbitCase{-0.6f, -12}, OrbitCase{1.5f, 30}));

// Which axis switches are on, and the single axis the object should then turn about.
struct SpinCase {
    bool x, y, z;
    Vec3 axis;  // zero: no spin
};
inline std::ostream& operator<<(std::ostream& os, const SpinCase& k) {
    return os << "X " << k.x << " Y " << k.y << " Z " << k.z;
}

class Spin : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Spin, TurnsPerFrameAboutTheFirstAxisSet) {
    const SpinCase& k = GetParam();
    GameObject* obj = nullptr;
    SceneFixture app({{"mainmanu", [&](Scene& s) {
                           obj = &s.create_object("fan");
                           // Starts turned by 30 degrees, so turning about the object's own axis
                           // and about the world's axis give different results for X and Z.
                           obj->transform().set_local_euler({0, 30, 0});
                           auto& r = s.add<roratee>(*obj);
                           // Degrees per frame: the ten frames below add up to 30.
                           set_value(r, "rotateSpeed", 3.0f);
                           set_value(r, "rotateX", k.x);
                           set_value(r, "rotateY", k.y);
                           set_value(r, "rotateZ", k.z);
                       }}});
    app.start();
    // Frame length does not matter: the angle is per frame.
    app.frames(5, 1.0 / 30);
    // Five long and five short frames. If the angle were scaled by frame time, the total would not
    // come to 30 degrees.
    app.frames(5, 1.0 / 120);
    Quat start = Quat::euler(0, 30, 0);
    // The spin is multiplied on the right, which makes it a turn about the object's local axis. A
    // zero axis means that the rotation must stay as it was.
    Quat expected = k.axis == Vec3{} ? start : start * Quat::angle_axis(30, k.axis);
    EXPECT_LT(angle_between(obj->transform().local_rotation(), expected), 0.01f);
}

// With several switches on, X wins over Z and Y wins over Z, and the axes are not combined. With
// none on, the object stays still.
INSTANTIATE_TEST_SUITE_P(Menu, Spin,
                         ::testing::Values(SpinCase{true, false, false, Vec3::right()},
                                           SpinCase{false, true, false, Vec3::up()},
                                           SpinCase{false, false, true, Vec3::forward()},
                                           SpinCase{true, false, true, Vec3::right()},
                                           SpinCase{false, true, true, Vec3::up()},
                                           SpinCase{false, false, false, Vec3{}}));

}  // namespace
}  // namespace cb::test
