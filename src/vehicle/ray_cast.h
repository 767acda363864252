// Exact ray casts for the bus: the wheels onto the road, the nose along its travel.
// Bullet's own ray test against convex shapes is iterative and, on the large boxes roads
// are made of, loses millimetres near the middle and misses outright a few hundred metres
// out; a strut on it jitters or drops through. Boxes, on their own or inside compounds, are
// therefore hit exactly here (a slab test in the box's frame); every other shape goes to
// Bullet's ray test, which is exact for triangle meshes, planes and height fields.
#pragma once

#include <LinearMath/btVector3.h>

class btCollisionObject;
class btCollisionWorld;

namespace cb {

struct RayHit {
    const btCollisionObject* object = nullptr;
    float fraction = 1;  // along from..to
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};
};

enum class RayTargets { solid, fixed };

// The closest surface between `from` and `to`, skipping `self` and objects without contact
// response (trigger volumes); with RayTargets::fixed also everything that moves under
// physics. A ray that starts inside an object does not hit that object.
bool cast_ray(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              const btCollisionObject* self, RayTargets targets, RayHit& hit);

}  // namespace cb
