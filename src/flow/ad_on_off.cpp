/*
 * Pairs an immediate banner with a delayed interstitial; both calls need an existing
 * AdsManager::instance when the object is shown.
 */
#include "flow/ad_on_off.h"

#include "ads/ads_manager.h"

namespace cb {

void AdOnOff::on_enable() {
    ad_loading_panel->set_active(true);
    AdsManager::instance->showAdMobRectangleBannerBottomLeft();
    start_sequence(loadad());
}

Sequence AdOnOff::loadad() {
    co_await real_seconds(2.5);
    ad_loading_panel->set_active(false);
    AdsManager::instance->showAdmobInterstitial();
}

}  // namespace cb
