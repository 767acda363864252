// Sparks of a ParticleSystem as a function of how long it has been emitting: particle i
// leaves the origin at i / rate seconds in a direction and speed of its own (a hash of i),
// falls a little, and fades out at the end of its lifetime. Nothing is stored per particle,
// so a burst looks the same however often frames are drawn (a screenshot run draws one).
#pragma once

#include <vector>

#include "platform/mesh.h"

namespace cb::render {

struct Particle {
    Vec3 position;
    float size = 0;
    Color color;
};

// At most this many live at once per system, whatever its rate and lifetime.
inline constexpr int kMaxParticles = 2000;

void particles_at(const ParticleSystem& system, Vec3 origin, double age,
                  std::vector<Particle>& out);

}  // namespace cb::render
