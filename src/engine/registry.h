// The engine's own component types for scene files.
#pragma once

#include "platform/registry.h"

namespace cb {

// Cameras, meshes, colliders, bodies, animators, sound sources, UI.
void register_engine_components(Registry& registry);

}  // namespace cb
