/*
 * Adds the nine road and scenery behaviours to the registry by type alone; a new behaviour needs
 * its header above and a line here.
 */
#include "road/register_road.h"

#include "platform/registry.h"
#include "road/camzoom.h"
#include "road/path.h"
#include "road/plane.h"
#include "road/steering_wheel.h"
#include "road/toool.h"
#include "road/traffic_halts.h"
#include "road/train.h"
#include "road/whel.h"

namespace cb {

void register_road(Registry& r) {
    r.add<toool>();
    r.add<train>();
    r.add<traficstop>();
    r.add<splinstop>();
    r.add<plane>();
    r.add<whel>();
    r.add<path>();
    r.add<camzoom>();
    r.add<SteeringWheel>();
}

}  // namespace cb
