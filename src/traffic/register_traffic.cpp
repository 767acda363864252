/*
 * Adds both route followers to a registry, which identifies them by type.
 */
#include "traffic/register_traffic.h"

#include "platform/registry.h"
#include "platform/traffic.h"

namespace cb {

void register_traffic(Registry& r) {
    r.add<WaypointFollower>();
    r.add<SplineFollower>();
}

}  // namespace cb
