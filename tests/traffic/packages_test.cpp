// The haptics and minimap packages: pulses recorded and handed to the front-end's output,
// and the markers a minimap shows.
#include <gtest/gtest.h>

#include "platform/haptics.h"
#include "platform/minimap.h"
#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

TEST(Haptics, PulsesAreCountedNotedAndPlayedOnTheOutput) {
    RoadFixture f(
        scene({R"({"name": "pad", "components": [{"type": "Haptics", "strength": 0.5}]})"}));
    f.enter();
    std::vector<std::pair<HapticPulse, float>> played;
    // The output is static, shared by all Haptics, and the lambda holds `played` by reference. It
    // has to be cleared before this test returns, or a later pulse would write to a dead vector.
    Haptics::set_output([&](HapticPulse p, float s) { played.emplace_back(p, s); });
    Haptics& h = f.get<Haptics>("pad");
    h.heavy_impact();
    h.selection();
    h.selection();
    Haptics::set_output({});
    h.selection();  // no output: counted only
    EXPECT_EQ(h.heavy_impacts(), 1);
    EXPECT_EQ(h.selections(), 3);
    EXPECT_EQ(f.calls("Haptics.heavy_impact"), 1);
    EXPECT_EQ(f.calls("Haptics.selection"), 3);
    // Four pulses were made but three played: the last came after the output was cleared, though
    // the counters and the call record still include it.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].first, HapticPulse::heavy_impact);
    EXPECT_EQ(played[1].first, HapticPulse::selection);
    EXPECT_FLOAT_EQ(played[0].second, 0.5f);
}

// `active` belongs to the object and `visible` to its marker component, so a test can switch off
// either one alone.
std::string marker_at(const std::string& name, Vec3 at, bool visible = true, bool active = true) {
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "position": )" + vec(at) +
           R"(, "components": [{"type": "MinimapMarker", "visible": )" +
           (visible ? "true" : "false") + "}]}";
}

// Of the five markers two may show: "hidden" and "inactive" are near enough but switched off, and
// "far" is 100 units away against a range of 50.
TEST(Minimap, ShowsTheVisibleMarkersInRangeNearestFirstTurningWithTheBus) {
    RoadFixture f(scene(
        {R"({"name": "Bus", "position": [100, 0, 100], "rotation": [0, 90, 0]})",
         R"({"name": "map", "components": [{"type": "Minimap", "follow": "Bus", "range": 50}]})",
         marker_at("ahead", {140, 0, 100}), marker_at("right", {100, 0, 90}),
         marker_at("hidden", {110, 0, 100}, false),
         marker_at("inactive", {105, 0, 100}, true, false), marker_at("far", {100, 0, 200})}));
    f.enter();
    Minimap& map = f.get<Minimap>("map");
    auto dots = map.dots();
    ASSERT_EQ(dots.size(), 2u);
    // The bus faces +x: "right" (10 units to its right) first, then "ahead" (40 up the map).
    EXPECT_EQ(dots[0].marker, &f.get<MinimapMarker>("right"));
    // Offsets are divided by the range: 10 / 50 = 0.2 to the right, and 40 / 50 = 0.8 up for
    // "ahead".
    EXPECT_NEAR(dots[0].at.x, 0.2f, 1e-5);
    EXPECT_NEAR(dots[0].at.y, 0, 1e-5);
    EXPECT_EQ(dots[1].marker, &f.get<MinimapMarker>("ahead"));
    EXPECT_NEAR(dots[1].at.x, 0, 1e-5);
    EXPECT_NEAR(dots[1].at.y, 0.8f, 1e-5);

    // The marker list is not fixed at the first call: a marker hidden later drops out of the next
    // dots().
    f.get<MinimapMarker>("right").set_visible(false);
    EXPECT_EQ(map.dots().size(), 1u);
}

}  // namespace
}  // namespace cb::test
