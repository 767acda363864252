/*
 * Adds the AdsManager component type to the registry passed in.
 */
#include "ads/register_ads.h"

#include "ads/ads_manager.h"
#include "platform/registry.h"

namespace cb {

void register_ads(Registry& r) {
    r.add<AdsManager>();
}

}  // namespace cb
