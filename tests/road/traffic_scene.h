// Scene-file pieces for the traffic tests: traffic vehicles as the city's content has them
// (a kinematic body with a solid box, the follower, the sensing volume with its halt
// behaviour in front, a "backcube" marker at the back), stand-ins for the bus, markers and
// routes. Every function returns one JSON object of a scene's "objects" list.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/math.h"

namespace cb::test {

inline std::string vec(Vec3 v) {
    std::ostringstream s;
    s << "[" << v.x << ", " << v.y << ", " << v.z << "]";
    return s.str();
}

// A route: `name` holding one child object per point, "p0", "p1", ...
inline std::string route(const std::string& name, const std::vector<Vec3>& points) {
    std::string s = R"({"name": ")" + name + R"(", "children": [)";
    for (std::size_t i = 0; i < points.size(); ++i)
        s += std::string(i ? ", " : "") + R"({"name": "p)" + std::to_string(i) +
             R"(", "position": )" + vec(points[i]) + "}";
    return s + "]}";
}

inline std::string route_refs(const std::string& name, std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i)
        s += std::string(i ? ", " : "") + "\"" + name + "/p" + std::to_string(i) + "\"";
    return s + "]";
}

// A 2 x 1.5 x 4 car whose 4 m sensing volume starts at its front bumper. `follower` is the
// follower's component text without its closing brace; `halt` the halt behaviour's type.
inline std::string car(const std::string& name, Vec3 at, float yaw, const std::string& follower,
                       const std::string& halt) {
    return R"({"name": ")" + name + R"(", "position": )" + vec(at) + R"(, "rotation": [0, )" +
           std::to_string(yaw) + R"(, 0], "components": [
      {"type": "RigidBody", "is_kinematic": true},
      {"type": "BoxCollider", "size": [2, 1.5, 4]},
      )" + follower +
           R"(}],
     "children": [
      {"name": "sensor", "position": [0, 0, 4], "components": [
        {"type": "BoxCollider", "size": [1.8, 1.5, 4], "is_trigger": true},
        {"type": ")" +
           halt + R"(", "stp": ")" + name + R"("},
        {"type": "AudioSource"}]},
      {"name": "backcube", "tag": "backcube", "position": [0, 0, -2.25], "components": [
        {"type": "BoxCollider", "size": [1.8, 1.5, 0.5], "is_trigger": true}]}]})";
}

inline std::string waypoint_car(const std::string& name, Vec3 at, const std::string& route_name,
                                std::size_t points, float speed, float yaw = 0) {
    return car(name, at, yaw,
               R"({"type": "WaypointFollower", "loop": false, "speed": )" + std::to_string(speed) +
                   R"(, "waypoints": )" + route_refs(route_name, points),
               "traficstop");
}

inline std::string spline_car(const std::string& name, Vec3 at, const std::string& route_name,
                              std::size_t points, float speed, bool closed = false) {
    return car(name, at, 0,
               R"({"type": "SplineFollower", "closed": )" + std::string(closed ? "true" : "false") +
                   R"(, "speed": )" + std::to_string(speed) + R"(, "waypoints": )" +
                   route_refs(route_name, points),
               "splinstop");
}

// The bus stand-in, kinematic, moved by the test: a 2.5 x 3 x 10 box tagged "Player" whose
// "backcube" (with a body of its own, so its contacts stay its own) sticks out at its back.
inline std::string bus(Vec3 at, float yaw = 0) {
    return R"({"name": "Bus", "tag": "Player", "position": )" + vec(at) + R"(, "rotation": [0, )" +
           std::to_string(yaw) + R"(, 0], "components": [
      {"type": "RigidBody", "is_kinematic": true},
      {"type": "BoxCollider", "size": [2.5, 3, 10]}],
     "children": [
      {"name": "backcube", "tag": "backcube", "position": [0, 0, -5.5], "components": [
        {"type": "RigidBody", "is_kinematic": true},
        {"type": "BoxCollider", "size": [2.5, 3, 1], "is_trigger": true}]}]})";
}

// A lone kinematic box with a trigger, tagged `tag`, that the test moves.
inline std::string marker(const std::string& name, const std::string& tag, Vec3 at) {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + vec(at) +
           R"(, "components": [
      {"type": "RigidBody", "is_kinematic": true},
      {"type": "BoxCollider", "size": [1.8, 1.5, 0.5], "is_trigger": true}]})";
}

inline std::string scene(const std::vector<std::string>& objects) {
    std::string s = R"({"objects": [)";
    for (std::size_t i = 0; i < objects.size(); ++i) s += std::string(i ? ",\n" : "") + objects[i];
    return s + "]}";
}

}  // namespace cb::test
