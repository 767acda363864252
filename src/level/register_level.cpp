/*
 * Adds the level scene's four behaviour types to the registry, from which the scene loader can
 * create them.
 */
#include "level/register_level.h"

#include "level/dashboard.h"
#include "level/gameplay.h"
#include "level/hold_button.h"
#include "level/spoin.h"
#include "platform/registry.h"

namespace cb {

void register_level(Registry& r) {
    r.add<gameplay>();
    r.add<Dashboard>();
    r.add<spoin>();
    r.add<HoldButton>();
}

}  // namespace cb
