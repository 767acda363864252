/*
 * Adds the haptics component and both minimap components to the caller's registry by type.
 */
#include "packages/register_packages.h"

#include "platform/haptics.h"
#include "platform/minimap.h"
#include "platform/registry.h"

namespace cb {

void register_packages(Registry& r) {
    r.add<Haptics>();
    r.add<MinimapMarker>();
    r.add<Minimap>();
}

}  // namespace cb
