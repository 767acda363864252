/*
 * Fills a registry with the components of each part of the game, one register function per part,
 * and clears the static pointer that would otherwise carry over into the next run.
 */
#include "app/core/game_registry.h"

#include "ads/ads_manager.h"
#include "ads/register_ads.h"
#include "flow/register_flow.h"
#include "level/register_level.h"
#include "menu/register_menu.h"
#include "packages/register_packages.h"
#include "platform/registry.h"
#include "road/register_road.h"
#include "traffic/register_traffic.h"
#include "vehicle/register_vehicle.h"

namespace cb {

void register_game(Registry& r) {
    register_flow(r);
    register_level(r);
    register_menu(r);
    register_road(r);
    register_traffic(r);
    register_packages(r);
    register_ads(r);
    register_vehicle(r);
}

void reset_game_singletons() {
    // Only the pointer is cleared; nothing is deleted here.
    AdsManager::instance = nullptr;
}

}  // namespace cb
