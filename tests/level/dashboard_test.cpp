// The HUD's answer to a parking touch, on the shipped level scene: the chance lost shakes the
// outside camera for a moment (the view judders, then settles where it was) and flashes the
// screen's edge; a standing bus keeps a steady view otherwise.
#include "level/dashboard.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../app/fresh_options.h"
#include "app/hosts/headless/headless.h"
#include "engine/runtime.h"
#include "engine/temp_dir.h"
#include "level/gameplay.h"

namespace cb::test {
namespace {

TEST(Dashboard, ATouchShakesTheCameraBrieflyAndFlashesTheEdge) {
    TempDir dir;
    Options o = fresh_headless_options(dir.path());
    std::ostringstream out, err;
    Headless h(o, out, err);
    for (const char* line : {"store set help_seen 1", "level pr 1", "wait 2"})
        ASSERT_EQ(h.run_line(line), 0) << line << ": " << err.str();
    Scene& scene = h.app()->runtime().scene();
    GameObject* camera = scene.find("rc_camera");
    GameObject* flash = scene.find("Canvas/canvs/flash");
    auto* level = scene.find("Bus")->get_component<gameplay>();
    ASSERT_TRUE(camera && flash && level);

    const Vec3 steady = camera->transform().position();
    ASSERT_EQ(h.run_line("frames 5"), 0);
    EXPECT_LT((camera->transform().position() - steady).length(), 1e-3f) << "a standing bus";

    level->fail_count -= 1;  // what a touch of a "parkingfail" obstacle does
    float most = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(h.run_line("frames 1"), 0);
        most = std::max(most, (camera->transform().position() - steady).length());
        EXPECT_TRUE(flash->active_self()) << "frame " << i;
    }
    EXPECT_GT(most, 0.05f) << "the view judders";
    ASSERT_EQ(h.run_line("wait 0.5"), 0);
    EXPECT_FALSE(flash->active_self());
    EXPECT_LT((camera->transform().position() - steady).length(), 1e-3f) << "and settles";
}

}  // namespace
}  // namespace cb::test
