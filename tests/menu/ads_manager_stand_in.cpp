// Stands in for the advertising service while it is built elsewhere: each operation only
// counts its call, which is all the menu's tests look at. Goes when the service lands.
#include "ads/ads_manager.h"

namespace cb {

void AdsManager::InitializeAdmob() { ctx().note_call("AdsManager.InitializeAdmob"); }
void AdsManager::showAdmobAdpativeBannerTop() { ctx().note_call("AdsManager.showAdmobAdpativeBannerTop"); }
void AdsManager::showAdMobRectangleBannerBottomLeft() {
    ctx().note_call("AdsManager.showAdMobRectangleBannerBottomLeft");
}
void AdsManager::hideAllAdmobBanners() { ctx().note_call("AdsManager.hideAllAdmobBanners"); }
void AdsManager::showAdmobInterstitial() { ctx().note_call("AdsManager.showAdmobInterstitial"); }
void AdsManager::ShowAdmobRewardedVideoAd() { ctx().note_call("AdsManager.ShowAdmobRewardedVideoAd"); }

}  // namespace cb
