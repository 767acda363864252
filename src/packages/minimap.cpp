/*
 * Turns the active, visible markers of the scene into map dots around a centre object. Each call
 * scans the scene afresh, and positions are scaled so that the map's edges lie at -1 and 1.
 */
#include "platform/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/scene.h"
#include "platform/fields.h"

namespace cb {

void MinimapMarker::fields(FieldVisitor& v) {
    v("visible", visible_);
    v("color", color_);
    v("size", size_);
    v("icon", icon_);
}

void Minimap::fields(FieldVisitor& v) {
    v("follow", follow_);
    v("range", range_);
    v("rotate", rotate_);
    v("offset", offset_);
    v("size", size_);
}

GameObject& Minimap::centre() const {
    return follow_ ? *follow_ : game_object();
}

// Height is ignored. With range 50, a marker 30 east and 40 north lands at (0.6, 0.8); a range of
// zero or less counts as 1, which avoids dividing by zero.
Vec2 Minimap::to_map(Vec3 world) const {
    const Transform& c = centre().transform();
    Vec3 d = world - c.position();
    float x = d.x, y = d.z;  // north up: +z is up on the map
    if (rotate_) {
        // Turn the world so that the followed object's heading points up the map.
        Vec3 f = c.forward();
        float heading = std::atan2(f.x, f.z);
        float cs = std::cos(heading), sn = std::sin(heading);
        x = d.x * cs - d.z * sn;
        y = d.x * sn + d.z * cs;
    }
    float r = range_ > 0 ? range_ : 1;
    return {x / r, y / r};
}

std::vector<MinimapDot> Minimap::dots() const {
    std::vector<MinimapDot> out;
    for (const auto& o : game_object().scene().objects()) {
        if (!o->active_in_hierarchy() || o->destroyed()) continue;
        auto* m = o->get_component<MinimapMarker>();
        if (!m || !m->enabled() || !m->visible()) continue;
        Vec2 at = to_map(o->transform().position());
        // Each axis is tested separately, so the map is square and its corners reach beyond the
        // range.
        if (std::abs(at.x) > 1 || std::abs(at.y) > 1) continue;
        out.push_back({at, m});
    }
    // Nearest first; equally distant dots keep scene order.
    std::stable_sort(out.begin(), out.end(), [](const MinimapDot& a, const MinimapDot& b) {
        return a.at.sqr_length() < b.at.sqr_length();
    });
    return out;
}

}  // namespace cb
