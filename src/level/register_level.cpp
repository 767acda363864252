#include "level/register_level.h"

#include "level/dashboard.h"
#include "level/gameplay.h"
#include "level/hold_button.h"
#include "level/spoin.h"
#include "platform/registry.h"
#include "platform/vehicle.h"
#include "road/steering_wheel.h"

namespace cb {

void register_level(Registry& r) {
    r.add<gameplay>();
    r.add<Dashboard>();
    r.add<spoin>();
    r.add<HoldButton>();
    r.add<SteeringWheel>();
    r.add<BusController>();
    r.add<MobileControls>();
    r.add<DriveButton>();
    r.add<Joystick>();
    r.add<GearLever>();
    r.add<OrbitPad>();
    r.add<FollowCamera>();
    r.add<InsideCamera>();
}

}  // namespace cb
