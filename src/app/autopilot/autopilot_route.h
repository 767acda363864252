// The line the autopilot drives along: a polyline on the ground through the level's route
// points, as the minimap shows them. Positions are (x, z) in world metres; `s` is the
// distance along the line from its first point.
//
// Progress along the line is tracked, not searched for afresh: a route may pass the same
// place twice (a parking level's U-turn), so each projection looks only a little behind and
// ahead of where the bus was.
#pragma once

#include <vector>

#include "platform/math.h"

namespace cb {

struct Ground {
    float x = 0;
    float z = 0;
};

inline Ground ground(Vec3 v) {
    return {v.x, v.z};
}

class AutopilotRoute {
  public:
    AutopilotRoute() = default;
    // Points closer than 0.3 m to the one before are dropped.
    explicit AutopilotRoute(const std::vector<Ground>& points);

    bool empty() const { return points_.size() < 2; }
    float length() const { return cumulative_.empty() ? 0 : cumulative_.back(); }
    const std::vector<Ground>& points() const { return points_; }

    // The point at s (clamped to the line), and the unit direction there.
    Ground at(float s) const;
    Ground direction(float s) const;

    struct Projection {
        float s = 0;
        float lateral = 0;  // + to the right of the line's direction
        float distance = 0;
    };
    // The nearest point of the line between s_from and s_to.
    Projection project(Ground p, float s_from, float s_to) const;
    // Over the whole line.
    Projection project(Ground p) const { return project(p, 0, length()); }

    // How sharply the line turns at each vertex: the turn angle over the mean length of the two
    // segments (1/m), with the vertex's s. Vertices on an arc sampled every few metres give the
    // arc's curvature.
    struct Bend {
        float s;
        float curvature;
    };
    const std::vector<Bend>& bends() const { return bends_; }

    // Extends the line by `metres` along its last direction.
    void extend(float metres);

  private:
    std::size_t segment_at(float s) const;
    void rebuild();

    std::vector<Ground> points_;
    std::vector<float> cumulative_;
    std::vector<Bend> bends_;
};

}  // namespace cb
