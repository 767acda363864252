// World position, rotation and scale of objects in a hierarchy, read after changes at every
// level: what a transform reports must be what its parents' local values give now.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"

namespace cb::test {
namespace {

// The world values folded from the roots' local values, the slow way.
struct World {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
// Climbs to the root before computing anything, so each result builds on a finished parent. It
// reads local values alone and never asks a transform for a world value, which keeps it
// independent of the code under test.
World fold(const GameObject& o) {
    const Transform& t = o.transform();
    if (!o.parent()) return {t.local_position(), t.local_rotation(), t.local_scale()};
    const World up = fold(*o.parent());
    // The parent's scale acts first, then its rotation, then its position. With mid at scale 2,
    // leaf's local {1, 0, 0} is stretched to {2, 0, 0} before it is turned; swapping the steps
    // would differ under an uneven scale. Normalizing at each level stops rounding errors from
    // growing down the chain and keeps the rotation check below meaningful.
    return {up.position + up.rotation * (up.scale * t.local_position()),
            (up.rotation * t.local_rotation()).normalized(), up.scale * t.local_scale()};
}

void expect_near(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Borrowed pointers into the running scene, valid only while the test's fixture lives.
struct Chain {
    GameObject* root;
    GameObject* mid;
    GameObject* leaf;
    GameObject* side;  // a second child of root, beside mid
};

// One change made between two rounds of reads. The name also becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct EditCase {
    const char* name;
    std::function<void(Chain&)> edit;
};
// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class TransformEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(TransformEdits, EveryObjectReportsWhatItsParentsGiveNow) {
    SceneFixture f({{"main", [](Scene& s) {
                         GameObject& root = s.create_object("root");
                         GameObject& mid = s.create_object("mid", &root);
                         s.create_object("leaf", &mid).transform().set_local_position({1, 0, 0});
                         s.create_object("side", &root).transform().set_local_position({-3, 0, 0});
                         root.transform().set_local_position({10, 0, -4});
                         // With root turned, a child's world offset no longer equals its local
                         // one, so simply adding up positions would not pass.
                         root.transform().set_local_euler({0, 90, 0});
                         mid.transform().set_local_position({0, 2, 5});
                         mid.transform().set_local_scale({2, 2, 2});
                     }}});
    f.start();
    Chain c{f.scene().find("root"), f.scene().find("root/mid"), f.scene().find("root/mid/leaf"),
            f.scene().find("root/side")};
    // Read everything first, so that any remembered value would be stale after the edit.
    for (GameObject* o : {c.root, c.mid, c.leaf, c.side}) (void)o->transform().position();
    // The fold runs only after the edit, so the expected values follow from whatever local values
    // the edit left behind.
    GetParam().edit(c);
    for (GameObject* o : {c.root, c.mid, c.leaf, c.side}) {
        const World want = fold(*o);
        const Transform& t = o->transform();
        expect_near(t.position(), want.position, o->name() + " position");
        expect_near(t.lossy_scale(), want.scale, o->name() + " scale");
        const Quat q = t.rotation(), w = want.rotation;
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between the two, so this limit allows about half
        // a degree.
        EXPECT_GT(std::abs(q.x * w.x + q.y * w.y + q.z * w.z + q.w * w.w), 1 - 1e-5f)
            << o->name() << " rotation";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transform, TransformEdits,
    ::testing::Values(EditCase{"nothing", [](Chain&) {}},
                      EditCase{"root_moved",
                               [](Chain& c) {
                                   c.root->transform().set_position({0, 5, 0});
                               }},
                      EditCase{"root_turned",
                               [](Chain& c) { c.root->transform().rotate_local(Vec3::up(), 45); }},
                      EditCase{"middle_scaled",
                               [](Chain& c) {
                                   // Leaf's own values stay as they were, yet its offset from mid
                                   // shrinks from 2 to 1 along mid's x axis.
                                   c.mid->transform().set_local_scale({1, 3, 0.5f});
                               }},
                      EditCase{"leaf_placed_in_the_world",
                               [](Chain& c) {
                                   // The setter has to turn a world point into a local one through
                                   // both parents, and the fold then works forward from that
                                   // stored value.
                                   c.leaf->transform().set_position({1, 2, 3});
                               }},
                      EditCase{"root_moved_then_leaf_read_then_middle_moved",
                               [](Chain& c) {
                                   // The read in between brings leaf up to date again, so the move
                                   // of mid must mark it stale a second time.
                                   c.root->transform().set_local_position({1, 1, 1});
                                   (void)c.leaf->transform().position();
                                   c.mid->transform().set_local_position({0, 0, 9});
                               }},
                      EditCase{"leaf_turned_about_a_point",
                               [](Chain& c) {
                                   c.leaf->transform().rotate_around({0, 0, 0}, Vec3::up(), 30);
                               }}),
    [](const ::testing::TestParamInfo<EditCase>& c) { return std::string(c.param.name); });

TEST(Transform, VersionsTellAnObjectsOwnChangesFromItsParents) {
    SceneFixture f(
        {{"main", [](Scene& s) { s.create_object("child", &s.create_object("parent")); }}});
    f.start();
    GameObject& parent = *f.scene().find("parent");
    GameObject& child = *f.scene().find("parent/child");
    const unsigned v = child.transform().version(), own = child.transform().local_version();
    // A parent's move must raise the child's overall version but leave its local one alone; only
    // the child's own change below raises that. The checks ask for an increase, not for a step of
    // a given size.
    parent.transform().set_local_position({1, 0, 0});
    EXPECT_GT(child.transform().version(), v);
    EXPECT_EQ(child.transform().local_version(), own);
    child.transform().set_local_scale({2, 2, 2});
    EXPECT_GT(child.transform().local_version(), own);
}

}  // namespace
}  // namespace cb::test
