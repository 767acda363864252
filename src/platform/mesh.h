// What the renderer draws: meshes with a material, and simple particle effects. Headless
// runs keep them as data only.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/object.h"

namespace cb {

class MeshRenderer final : public Component {
  public:
    static constexpr const char* kTypeName = "Mesh";
    // "box", "plane", "cylinder", "sphere", or "model" (then `model` names the glTF asset).
    std::string shape = "box";
    Material* material = nullptr;
    Model* model = nullptr;
    // Whether the mesh casts the sun's shadow (in the area around the main camera that the
    // shadow map covers). Planes never do: they are ground, roads and markings. Turn it off
    // for glass, light cones and anything thin or high above that would only smudge the road.
    bool cast_shadows = true;
    void fields(FieldVisitor& v) override;
};

// A burst of coloured sparks while the object is shown (fireworks, the parking effect).
class ParticleSystem final : public Component {
  public:
    static constexpr const char* kTypeName = "Particles";
    Color color{1, 0.8f, 0.2f, 1};
    int rate = 40;  // particles a second
    float lifetime = 1.5f;
    float speed = 6;
    float size = 0.3f;
    void fields(FieldVisitor& v) override;
};

}  // namespace cb
