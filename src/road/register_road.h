// The road events and scenery behaviours: toll plaza, railway crossing, traffic halts,
// aircraft, rumble strips, route points, camera zoom and the on-screen steering wheel.
#pragma once

namespace cb {

class Registry;

void register_road(Registry& registry);

}  // namespace cb
