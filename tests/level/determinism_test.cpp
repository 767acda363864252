// The same level played with the same inputs twice gives the same bus, bit for bit: set-up,
// controls, the on-screen wheel, the physics and the level's reactions run in a fixed order
// on the engine's clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "level/gameplay.h"
#include "level/level_fixture.h"
#include "road/steering_wheel.h"

namespace cb::test {
namespace {

class Determinism : public LevelFixture {
  public:
    std::uint64_t play() {
        build = [](Scene& s) {
            obstacle(s, s.find("levels/pr_level2"), "pole", "parkingfail", {8, 1.5f, -60},
                     {1, 3, 1});
        };
        enter(2, 2);
        tap("Canvas/canvs/start_button");
        run_for(2.1);
        InputState& in = runtime->input_state();
        in.axes["Throttle"] = 0.7f;
        // A finger turns the wheel right and lets go; later the keys steer left and brake.
        Vec2 c{200, 190};
        runtime->pointer_down(2, c + Vec2{0, 100});
        for (int i = 1; i <= 30; ++i) {
            float a = static_cast<float>(i) * 3 * kDegToRad;
            runtime->pointer_move(2, c + Vec2{100 * std::sin(a), 100 * std::cos(a)});
            frames(1);
        }
        run_for(3);
        runtime->pointer_up(2, c + Vec2{100, 0});
        run_for(4);
        in.keys["left"] = true;
        run_for(3);
        in.keys.clear();
        in.axes.clear();
        in.keys["down"] = true;
        run_for(3);
        in.keys.clear();
        return hash();
    }

    std::uint64_t hash() {
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h](float f) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        };
        const Transform& t = bus_object().transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, bus().steer_angle(), bus().speed_kmh(),
                        wheel().WheelAngle, static_cast<float>(level().fail_count)})
            mix(f);
        return h;
    }
};

// Each run is an app of its own.
struct LevelRun final : Determinism {
    void TestBody() override {}
    float travelled() { return distance(bus().origin(), pr_spawn(2)); }
};

TEST(LevelDeterminism, TwoRunsOfTheSameInputsEndInTheSameState) {
    std::uint64_t first = 0, second = 0;
    {
        LevelRun a;
        first = a.play();
        EXPECT_GT(a.travelled(), 20) << "the run went somewhere";
    }
    {
        LevelRun b;
        second = b.play();
    }
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace cb::test
