// The vehicle package's component types: the bus, its on-screen controls and its cameras.
#pragma once

namespace cb {

class Registry;

void register_vehicle(Registry& r);

}  // namespace cb
