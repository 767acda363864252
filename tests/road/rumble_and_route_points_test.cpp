// Rumble strips ("rock") pulse and sound once per strip; route points switch their minimap
// marker off when the bus reaches them, and only the bus.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/minimap.h"
#include "road/road_fixture.h"
#include "road/traffic_scene.h"

namespace cb::test {
namespace {

// The bus drives north at 10 m/s over what lies on the road from z = 15 on. It carries its
// "backcube" and the rumble behaviour, as the level's bus does.
std::string road(const std::vector<std::string>& features) {
    std::vector<std::string> objects = {
        R"({"name": "Bus", "tag": "Player", "position": [0, 1.5, 0], "components": [
      {"type": "BoxCollider", "size": [2.5, 3, 10]},
      {"type": "RigidBody", "mass": 12000, "use_gravity": false},
      {"type": "Driver", "speed": 10},
      {"type": "Haptics"},
      {"type": "whel", "v_sound": "rumble", "sb": "Bus"}],
     "children": [
      {"name": "backcube", "tag": "backcube", "position": [0, 0, -5.5], "components": [
        {"type": "RigidBody", "is_kinematic": true},
        {"type": "BoxCollider", "size": [2.5, 3, 1], "is_trigger": true}]}]})",
        R"({"name": "rumble", "components": [{"type": "AudioSource"}]})"};
    objects.insert(objects.end(), features.begin(), features.end());
    return scene(objects);
}

std::string strip(const std::string& name, const std::string& tag, float z) {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, 0.1, )" +
           std::to_string(z) +
           R"(], "components": [{"type": "BoxCollider", "size": [6, 0.4, 1], "is_trigger": true}]})";
}

std::string route_point(const std::string& name, float z, bool marker_visible = true) {
    return R"({"name": ")" + name + R"(", "position": [0, 1.5, )" + std::to_string(z) +
           R"(], "components": [
      {"type": "BoxCollider", "size": [8, 3, 2], "is_trigger": true},
      {"type": "path", "m": ")" +
           name + R"(/marker"}],
     "children": [{"name": "marker", "components": [{"type": "MinimapMarker", "visible": )" +
           (marker_visible ? "true" : "false") + "}]}]}";
}

TEST(RumbleStrips, EachRockStripGivesOnePulseAndOneRumble) {
    RoadFixture f(
        road({strip("s1", "rock", 20), strip("s2", "rock", 30), strip("cue", "turnleft", 40)}));
    f.enter();
    f.run_for(6);
    ASSERT_GT(f.at("Bus").transform().position().z, 50);
    EXPECT_EQ(f.get<Haptics>("Bus").selections(), 2);
    EXPECT_EQ(f.get<Haptics>("Bus").heavy_impacts(), 0);
    EXPECT_EQ(f.calls("Haptics.selection"), 2);
    EXPECT_EQ(f.get<AudioSource>("rumble").play_count(), 2u);
    // The strips stay: they are road, not one-shot volumes.
    EXPECT_TRUE(f.shown("s1"));
}

TEST(RouteMarkers, TheBusReachingARoutePointSwitchesItsMarkerOff) {
    RoadFixture f(
        road({route_point("p1", 20), route_point("p2", 60), route_point("p3", 30, false)}));
    f.enter();
    EXPECT_TRUE(f.get<MinimapMarker>("p1/marker").visible());
    f.run_for(3.5);  // past p1 and p3, short of p2
    EXPECT_FALSE(f.get<MinimapMarker>("p1/marker").visible());
    EXPECT_TRUE(f.get<MinimapMarker>("p2/marker").visible());
    EXPECT_FALSE(f.get<MinimapMarker>("p3/marker").visible());  // was off, stays off
    f.run_for(3);
    EXPECT_FALSE(f.get<MinimapMarker>("p2/marker").visible());
}

TEST(RouteMarkers, TrafficAndMarkersDoNotClearThem) {
    RoadFixture f(scene({route("lane", {{0, 0.75f, 100}}),
                         waypoint_car("car", {0, 0.75f, 0}, "lane", 1, 8), route_point("p1", 20),
                         marker("m", "backcube", {0, 0.75f, 40}), route_point("p2", 40)}));
    f.enter();
    f.run_for(4);
    EXPECT_TRUE(f.get<MinimapMarker>("p1/marker").visible());
    EXPECT_TRUE(f.get<MinimapMarker>("p2/marker").visible());
}

}  // namespace
}  // namespace cb::test
