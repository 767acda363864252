// The road events and scenery behaviours: toll plaza, railway crossing, traffic halts,
// aircraft, rumble strips, route points and camera zoom.
#pragma once

namespace cb {

class Registry;

void register_road(Registry& registry);

}  // namespace cb
