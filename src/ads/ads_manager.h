// The advertising service: the one object through which the game shows banners,
// interstitials and rewarded videos. Created when the start screen's play button shows its
// object, it keeps itself across scene loads; everyone reaches it as AdsManager::instance.
// Every operation is fire-and-forget; a watched rewarded video pays through the reward rule.
#pragma once

#include "platform/behaviour.h"
#include "state/shared_state.h"

namespace cb {

class AdsManager : public Behaviour, public AdsManager_shared {
public:
    static constexpr const char* kTypeName = "AdsManager";
    // The single service; nullptr until it is created, then never replaced.
    static inline AdsManager* instance = nullptr;

    void InitializeAdmob();
    void showAdmobAdpativeBannerTop();
    void showAdMobRectangleBannerBottomLeft();
    void hideAllAdmobBanners();
    void showAdmobInterstitial();
    void ShowAdmobRewardedVideoAd();
};

}  // namespace cb
