// The route-movement package's components for scene files: the waypoint and spline
// followers.
#pragma once

namespace cb {

class Registry;

void register_traffic(Registry& registry);

}  // namespace cb
