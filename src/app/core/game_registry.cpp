#include "app/core/game_registry.h"

#include "ads/ads_manager.h"
#include "flow/register_flow.h"
#include "level/register_level.h"
#include "menu/register_menu.h"
#include "packages/register_packages.h"
#include "platform/registry.h"
#include "platform/vehicle.h"
#include "road/register_road.h"
#include "traffic/register_traffic.h"

namespace cb {

void register_game(Registry& r) {
    register_flow(r);
    register_level(r);
    register_menu(r);
    register_road(r);
    register_traffic(r);
    register_packages(r);
    r.add<AdsManager>();
    r.add<ShowroomCamera>();
}

void reset_game_singletons() {
    AdsManager::instance = nullptr;
}

}  // namespace cb
