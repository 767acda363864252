// The minimap package: a small top-down map of the surroundings of the bus. Objects that
// should appear on it carry a MinimapMarker; the scene's Minimap says which object the map
// is centred on and how much of the world it shows. The desktop front-end draws the map
// (dots() gives it what to draw); headless, markers and their flags are data only.
#pragma once

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace cb {

// A marker, drawn at its object's position while it is visible and the object is active.
class MinimapMarker : public Component {
  public:
    static constexpr const char* kTypeName = "MinimapMarker";
    // "visible" (true by default), "color", "size" (pixels across on the map), "icon"
    // ("dot", "flag", "arrow").
    void fields(FieldVisitor& v) override;

    bool visible() const { return visible_; }
    void set_visible(bool on) { visible_ = on; }
    Color color() const { return color_; }
    float size() const { return size_; }
    const std::string& icon() const { return icon_; }

  private:
    bool visible_ = true;
    Color color_{1, 0.85f, 0.1f, 1};
    float size_ = 10;
    std::string icon_ = "dot";
};

// A marker as the map shows it: `at` in map units, -1..1 on both axes with the centred
// object at 0 (+y ahead of it when the map turns with it, north otherwise).
struct MinimapDot {
    Vec2 at;
    const MinimapMarker* marker = nullptr;
};

// The map. "follow" (the object at its centre, the bus; the map's own object when left out),
// "range" (world units from the centre to the map's edge), "rotate" (turn with the followed
// object's heading), "offset" and "size" (where the desktop draws it: pixels from the top
// right corner of the screen to the map's top right corner, and its width and height).
class Minimap : public Component {
  public:
    static constexpr const char* kTypeName = "Minimap";
    void fields(FieldVisitor& v) override;

    GameObject& centre() const;
    float range() const { return range_; }
    bool rotate() const { return rotate_; }
    Vec2 offset() const { return offset_; }
    Vec2 size() const { return size_; }
    // Where a world position lies on the map (outside -1..1 is off the map).
    Vec2 to_map(Vec3 world) const;
    // The visible markers on active objects of this scene that lie on the map, nearest first.
    std::vector<MinimapDot> dots() const;

  private:
    GameObject* follow_ = nullptr;
    float range_ = 120;
    bool rotate_ = true;
    Vec2 offset_{16, 16};
    Vec2 size_{220, 220};
};

}  // namespace cb
