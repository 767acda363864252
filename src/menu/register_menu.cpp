/*
 * Makes the menu's behaviours known to the registry by one add call per type, so a new menu
 * behaviour needs its include and its own line in register_menu.
 */
#include "menu/register_menu.h"

#include "menu/cameraaa_rotatee.h"
#include "menu/levellock.h"
#include "menu/mainmanu.h"
#include "menu/parkinglevelockimg.h"
#include "menu/picklevellockimg.h"
#include "menu/reward.h"
#include "menu/roratee.h"
#include "menu/settings_panel.h"
#include "platform/registry.h"

namespace cb {

void register_menu(Registry& r) {
    r.add<mainmanu>();
    r.add<picklevellockimg>();
    r.add<parkinglevelockimg>();
    r.add<levellock>();
    r.add<reward>();
    r.add<SettingsPanel>();
    r.add<CameraaaRotatee>();
    r.add<roratee>();
}

}  // namespace cb
