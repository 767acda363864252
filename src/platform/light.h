// Lights besides the sun: street lamps (point lights that light a pool on the road below
// them) and a bus's headlights (spot lights). A light is placed by its object: a point light
// shines from the object's position in all directions, a spot light along the object's
// forward (+Z) in a cone of `spot_angle` degrees across. Its light falls off smoothly to
// nothing at `range` metres.
//
// The renderer lights the scene with the few lights nearest the camera (about eight), so
// a street of lamps costs the same as one. A light marked `at_night` shines only as the
// sky's daylight goes (SkyMaterial::daylight), which is how lamps and headlights light the
// road at night and leave it as the sun lights it by day. Switch a light at run time by
// enabling or disabling the component, or through its intensity.
//
// The glow of the lamp itself is its mesh's material emission (platform/assets.h); whether a
// mesh casts a sun shadow is MeshRenderer::cast_shadows (platform/mesh.h).
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace cb {

class Light final : public Component {
  public:
    static constexpr const char* kTypeName = "Light";
    std::string kind = "point";  // "point" or "spot"
    Color color{1.0f, 0.9f, 0.7f, 1};
    float intensity = 1;
    float range = 10;       // metres
    float spot_angle = 50;  // degrees across the cone, for "spot"
    bool at_night = true;
    void fields(FieldVisitor& v) override;
};

}  // namespace cb
