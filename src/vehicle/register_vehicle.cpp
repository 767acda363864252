/*
 * Adds the vehicle component types to the registry passed in, one add() call per type; a new
 * component of this package needs its own line here.
 */
#include "vehicle/register_vehicle.h"

#include "platform/registry.h"
#include "platform/vehicle.h"
#include "vehicle/bus_sound.h"
#include "vehicle/bus_visuals.h"

namespace cb {

void register_vehicle(Registry& r) {
    r.add<BusController>();
    r.add<MobileControls>();
    r.add<DriveButton>();
    r.add<Joystick>();
    r.add<GearLever>();
    r.add<OrbitPad>();
    r.add<FollowCamera>();
    r.add<InsideCamera>();
    r.add<ShowroomCamera>();
    r.add<BusVisuals>();
    r.add<BusBody>();
    r.add<BusSound>();
}

}  // namespace cb
