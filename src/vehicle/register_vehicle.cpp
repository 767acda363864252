#include "vehicle/register_vehicle.h"

#include "platform/registry.h"
#include "platform/vehicle.h"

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
}

}  // namespace cb
