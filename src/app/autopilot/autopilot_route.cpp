/*
 * Measures a polyline of ground points by distance along it, and answers where a distance lies,
 * which way the line runs there and which part is nearest a position. Cumulative lengths and bends
 * are derived from the points, so whatever changes the points must end with rebuild(). The queries
 * look up their segment in the cumulative lengths.
 */
#include "app/autopilot/autopilot_route.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cb {

namespace {

float dist(Ground a, Ground b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

}  // namespace

AutopilotRoute::AutopilotRoute(const std::vector<Ground>& points) {
    // Spacing is measured from the last point kept: of points at 0, 0.2 and 0.4 m, only the middle
    // one goes.
    for (Ground p : points)
        if (points_.empty() || dist(points_.back(), p) > 0.3f) points_.push_back(p);
    rebuild();
}

void AutopilotRoute::rebuild() {
    cumulative_.assign(points_.size(), 0);
    for (std::size_t i = 1; i < points_.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + dist(points_[i - 1], points_[i]);
    bends_.clear();
    for (std::size_t i = 1; i + 1 < points_.size(); ++i) {
        Ground a = points_[i - 1], p = points_[i], b = points_[i + 1];
        float ux = p.x - a.x, uz = p.z - a.z, vx = b.x - p.x, vz = b.z - p.z;
        float turn = std::atan2(ux * vz - uz * vx, ux * vx + uz * vz);
        // Half the span of both neighbours: segments of 4 and 6 m with a turn of 0.5 rad give 0.5
        // / 5 = 0.1 per metre.
        float mean = 0.5f * (cumulative_[i + 1] - cumulative_[i - 1]);
        if (mean > 0) bends_.push_back({cumulative_[i], std::abs(turn) / mean});
    }
}

void AutopilotRoute::extend(float metres) {
    if (empty()) return;
    Ground d = direction(length());
    Ground last = points_.back();
    points_.push_back({last.x + d.x * metres, last.z + d.z * metres});
    rebuild();
}

std::size_t AutopilotRoute::segment_at(float s) const {
    // Needs at least two points, or the cap below wraps around. With lengths 0, 5, 12, s = 5 gives
    // segment 1, and s = 12 is capped from 2 to 1.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
    std::size_t i =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - cumulative_.begin() - 1, 0));
    return std::min(i, points_.size() - 2);
}

Ground AutopilotRoute::at(float s) const {
    if (points_.empty()) return {};
    if (points_.size() == 1) return points_.front();
    std::size_t i = segment_at(s);
    Ground a = points_[i], b = points_[i + 1];
    float len = cumulative_[i + 1] - cumulative_[i];
    float t = len > 0 ? std::clamp((s - cumulative_[i]) / len, 0.0f, 1.0f) : 0;
    // Past the end the last segment is carried on straight: 2 m beyond a 5 m segment gives t =
    // 1.4.
    if (s > length()) t = 1 + (s - length()) / std::max(len, 1e-3f);
    return {a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
}

Ground AutopilotRoute::direction(float s) const {
    if (points_.size() < 2) return {0, 1};
    std::size_t i = segment_at(s);
    Ground a = points_[i], b = points_[i + 1];
    float len = std::max(dist(a, b), 1e-6f);
    return {(b.x - a.x) / len, (b.z - a.z) / len};
}

AutopilotRoute::Projection AutopilotRoute::project(Ground p, float s_from, float s_to) const {
    Projection best;
    best.distance = std::numeric_limits<float>::max();
    if (points_.size() < 2) return best;
    s_from = std::max(s_from, 0.0f);
    s_to = std::min(s_to, length());
    for (std::size_t i = segment_at(s_from); i + 1 < points_.size() && cumulative_[i] <= s_to;
         ++i) {
        Ground a = points_[i], b = points_[i + 1];
        float len = cumulative_[i + 1] - cumulative_[i];
        if (len <= 0) continue;
        float dx = (b.x - a.x) / len, dz = (b.z - a.z) / len;
        float along = std::clamp((p.x - a.x) * dx + (p.z - a.z) * dz, 0.0f, len);
        // The window can cut a segment short: a foot at 17 with s_to at 14 becomes 14, and the
        // distance is measured from there.
        float s = std::clamp(cumulative_[i] + along, s_from, s_to);
        Ground q = at(s);
        float d = dist(p, q);
        if (d < best.distance) {
            best.distance = d;
            best.s = s;
            // Right of the direction (dx, dz) is (dz, -dx).
            best.lateral = (p.x - q.x) * dz - (p.z - q.z) * dx;
        }
    }
    return best;
}

}  // namespace cb
