// The menu's behaviour types, for scene files: mainmanu, the two lock displays, the unlock
// marker, the coin-award label and the two showroom movers.
#pragma once

namespace cb {

class Registry;

void register_menu(Registry& registry);

}  // namespace cb
