/*
 * Turns the play press into a timed hand-over. The advertising object is activated before the
 * sequence starts, because loadlevell uses AdsManager::instance five game seconds later, and the
 * menu loads two seconds after the banners.
 */
#include "flow/startgamee.h"

#include "ads/ads_manager.h"

namespace cb {

void startgamee::start() {
    ctx().device().set_frame_rate_cap(120);
    ctx().device().set_sleep_timeout(Device::kNeverSleep);
}

void startgamee::play() {
    // Showing the object creates the advertising service, which initializes itself.
    admanager->set_active(true);
    loading->set_active(true);
    btn->set_active(false);
    start_sequence(loadlevell());
}

Sequence startgamee::loadlevell() {
    co_await game_seconds(5);
    AdsManager::instance->showAdmobAdpativeBannerTop();
    AdsManager::instance->showAdMobRectangleBannerBottomLeft();
    co_await game_seconds(2);
    ctx().scenes().load("mainmanu");
}

}  // namespace cb
