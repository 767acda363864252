/*
 * Loads, holds and shows the game's ads through the SDK object that ctx() supplies, with one live
 * manager kept across scene loads. Showing and loading pass one gate, ads_allowed(), and a load's
 * answer comes back later through a guarded callback. The full-screen formats share a cycle: load,
 * hold, show, and load again on close. Banners instead live in slots, each starting over with a
 * new view when nothing is loaded. The impression and close callbacks keep the flags that decide
 * whether a return from the background may bring up the app-open ad. awake() has to run first,
 * because it claims the instance the gate checks and starts the initialization that schedules the
 * first loads.
 */
#include "ads/ads_manager.h"

#include <string_view>

#include "state/coins.h"

namespace cb {

namespace {

constexpr int kMinRamMb = 2048;
constexpr int kCoinReward = 200;
// Loads are spread out so they do not all hit the network in the same frame.
constexpr double kInterstitialSpacing = 0.5;
// Both first-load delays count from the end of SDK initialization. The five interstitial loads
// fall at 0.5, 1.0, 1.5, 2.0 and 2.5, so the video at 5 and the rewarded interstitial at 6 come
// after them.
constexpr double kFirstVideoLoad = 5.0;
constexpr double kFirstRewardedInterstitialLoad = 6.0;
constexpr double kRewardedInterstitialRetry = 1.0;
// Long enough for a full-screen ad's close event to arrive first when it sent us away.
constexpr double kAppOpenDelay = 0.15;

// Entry i of each table must carry enum value i, because banners_ is indexed by the enum in
// show_banner() and by table position in fields(). A row inserted out of order then stops the
// build instead of pairing a slot with another slot's names.
constexpr bool slots_in_order() {
    for (std::size_t i = 0; i < kBannerSlots.size(); ++i)
        if (static_cast<std::size_t>(kBannerSlots[i].slot) != i) return false;
    for (std::size_t i = 0; i < kHideGroups.size(); ++i)
        if (static_cast<std::size_t>(kHideGroups[i].group) != i) return false;
    return true;
}
static_assert(slots_in_order(), "the slot tables must follow their enums");

}  // namespace

// Only the outermost operation is noted. When ShowAdmobRewardVideoRewardInter() calls
// ShowAdmobRewardedVideoAd(), the second Call finds depth_ at 1 and records nothing. The increment
// stands left of the &&, so a null op raises the depth as well: it notes nothing itself and
// silences the calls made beneath it.
AdsManager::Call::Call(AdsManager& m, const char* op) : m_(m) {
    if (m_.depth_++ == 0 && op) m_.ctx().note_call(std::string("AdsManager.") + op);
}

// The strings are the names the visitor sees, so renaming one breaks its match with stored data
// even if the member keeps its name. The Loaded and Showing flags are visited too, but awake()
// clears them before anything relies on them.
void AdsManager::fields(FieldVisitor& v) {
    v("showAppOpenAd", showAppOpenAd);
    v("StopShowingAdsOnLowEndDevices", StopShowingAdsOnLowEndDevices);
    v("admobBannerIds", admobBannerIds);
    v("admobInterstitialIds", admobInterstitialIds);
    v("admobRewardedInterstitialID", admobRewardedInterstitialID);
    v("admobRewardedVideoID", admobRewardedVideoID);
    v("appOpenAdID", appOpenAdID);
    v("ShowTestAds", ShowTestAds);

    // Index i picks the names and the state together, which holds only because the table order is
    // checked at compile time.
    for (std::size_t i = 0; i < kBannerSlotCount; ++i) {
        v(kBannerSlots[i].loaded_field, banners_[i].Loaded);
        v(kBannerSlots[i].showing_field, banners_[i].Showing);
    }
    v("minRamSize", minRamSize);
    v("deviceRam", deviceRam);
    v("bannerInc", bannerInc);
    // The array has kInterstitialSlots entries, so raising that constant without adding a name
    // here leaves a null name at the end.
    static constexpr const char* kInterstitialFields[kInterstitialSlots] = {
        "interstitialAd0Loaded", "interstitialAd1Loaded", "interstitialAd2Loaded",
        "interstitialAd3Loaded", "interstitialAd4Loaded"};
    for (std::size_t k = 0; k < interstitialAd.size(); ++k)
        v(kInterstitialFields[k], interstitialAd[k].Loaded);
    v("rewardedInterstitialADLoaded", rewardedInterstitialAD.Loaded);
    v("videoADLoaded", videoAD.Loaded);
    v("thisAppOpenAdLoaded", thisAppOpenAd.Loaded);
    v("isAdAlreadyShowing", isAdAlreadyShowing);
    v("wentToBackground", wentToBackground);
    v("isShowingAppOpenAd", isShowingAppOpenAd);
}

// The table holds only methods that take nothing and return void, since they share the one pointer
// type Op. The checks that return bool therefore cannot be listed here.
void AdsManager::handlers(HandlerVisitor& h) {
    using Op = void (AdsManager::*)();
    static constexpr std::pair<const char*, Op> kHandlers[] = {
        {"InitializeAdmob", &AdsManager::InitializeAdmob},
        {"showAdMobBannerTop", &AdsManager::showAdMobBannerTop},
        {"showAdMobBannerBottom", &AdsManager::showAdMobBannerBottom},
        {"showAdMobBannerTopLeft", &AdsManager::showAdMobBannerTopLeft},
        {"showAdMobBannerTopRight", &AdsManager::showAdMobBannerTopRight},
        {"showAdMobBannerBottomLeft", &AdsManager::showAdMobBannerBottomLeft},
        {"showAdMobBannerBottomRight", &AdsManager::showAdMobBannerBottomRight},
        {"showAdMobBannerCenter", &AdsManager::showAdMobBannerCenter},
        {"showAdMobRectangleBannerTop", &AdsManager::showAdMobRectangleBannerTop},
        {"showAdMobRectangleBannerBottom", &AdsManager::showAdMobRectangleBannerBottom},
        {"showAdMobRectangleBannerTopLeft", &AdsManager::showAdMobRectangleBannerTopLeft},
        {"showAdMobRectangleBannerTopRight", &AdsManager::showAdMobRectangleBannerTopRight},
        {"showAdMobRectangleBannerBottomLeft", &AdsManager::showAdMobRectangleBannerBottomLeft},
        {"showAdMobRectangleBannerBottomRight", &AdsManager::showAdMobRectangleBannerBottomRight},
        {"showAdMobRectangleBannerCenter", &AdsManager::showAdMobRectangleBannerCenter},
        {"showAdmobAdpativeBannerCenter", &AdsManager::showAdmobAdpativeBannerCenter},
        {"showAdmobAdpativeBannerTop", &AdsManager::showAdmobAdpativeBannerTop},
        {"showAdmobAdpativeBannerBottom", &AdsManager::showAdmobAdpativeBannerBottom},
        {"showAdmobAdpativeBannerTopCustomWidth",
         &AdsManager::showAdmobAdpativeBannerTopCustomWidth},
        {"showAdmobAdpativeBannerTopLeftCustomWidth",
         &AdsManager::showAdmobAdpativeBannerTopLeftCustomWidth},
        {"showAdmobAdpativeBannerTopRightCustomWidth",
         &AdsManager::showAdmobAdpativeBannerTopRightCustomWidth},
        {"showAdmobAdpativeBannerBottomCustomWidth",
         &AdsManager::showAdmobAdpativeBannerBottomCustomWidth},
        {"showAdmobAdpativeBannerBottomLeftCustomWidth",
         &AdsManager::showAdmobAdpativeBannerBottomLeftCustomWidth},
        {"showAdmobAdpativeBannerBottomRightCustomWidth",
         &AdsManager::showAdmobAdpativeBannerBottomRightCustomWidth},
        {"showAdmobSmartBannerTop", &AdsManager::showAdmobSmartBannerTop},
        {"showAdmobSmartBannerBottom", &AdsManager::showAdmobSmartBannerBottom},
        {"hideAdmobTopBanner", &AdsManager::hideAdmobTopBanner},
        {"hideAdmobBottomBanner", &AdsManager::hideAdmobBottomBanner},
        {"hideAdmobTopLeftBanner", &AdsManager::hideAdmobTopLeftBanner},
        {"hideAdmobTopRightBanner", &AdsManager::hideAdmobTopRightBanner},
        {"hideAdmobBottomLeftBanner", &AdsManager::hideAdmobBottomLeftBanner},
        {"hideAdmobBottomRightBanner", &AdsManager::hideAdmobBottomRightBanner},
        {"hideAdmobCenterBanner", &AdsManager::hideAdmobCenterBanner},
        {"hideAllAdmobBanners", &AdsManager::hideAllAdmobBanners},
        {"showAdmobInterstitial", &AdsManager::showAdmobInterstitial},
        {"ShowAdmobRewardedInterstitial", &AdsManager::ShowAdmobRewardedInterstitial},
        {"LoadAppOpenAd", &AdsManager::LoadAppOpenAd},
        {"ShowAdmobAppOpenAd", &AdsManager::ShowAdmobAppOpenAd},
        {"ShowAdmobRewardVideoRewardInter", &AdsManager::ShowAdmobRewardVideoRewardInter},
        {"ShowAdmobRewardedVideoAd", &AdsManager::ShowAdmobRewardedVideoAd},
    };
    for (const auto& [name, op] : kHandlers) h(name, op);
}

// ---- Lifetime -------------------------------------------------------------------------

void AdsManager::awake() {
    // This comes ahead of the duplicate check, so a surplus manager about to remove itself runs it
    // too. grant_reward() later sets the value to 2.
    r_count = 1;
    // The first manager wins: a later one, such as a scene loaded again may bring, destroys its
    // own object and leaves instance alone.
    if (instance && instance != this) {
        game_object().destroy();
        return;
    }
    // The instance must be claimed before InitializeAdmob() below, or ads_allowed() would refuse
    // and no load would be scheduled.
    instance = this;
    reset_run_time_state();
    // Both values replace whatever the visited fields held, so editing them in a scene has no
    // effect once awake() has run.
    minRamSize = kMinRamMb;
    deviceRam = static_cast<float>(ctx().device().memory_mb());
    {
        // The null name keeps this automatic start out of the call record; InitializeAdmob() is
        // noted only when something else calls it.
        Call internal(*this, nullptr);
        InitializeAdmob();
    }
    ctx().scenes().keep_across_loads(game_object());
}

// Clears only the flags and the banner rotation, and destroys no view or ad. It suits the start of
// a manager's life, when nothing is held yet; on_destroy() does the real release.
void AdsManager::reset_run_time_state() {
    for (auto& b : banners_) {
        b.Loaded = false;
        b.Showing = false;
    }
    bannerInc = 0;
    isAdAlreadyShowing = false;
    wentToBackground = false;
    isShowingAppOpenAd = false;
    // No ad is held yet; the Loaded mirrors say so whatever a scene file wrote.
    for (auto& s : interstitialAd) s.Loaded = false;
    rewardedInterstitialAD.Loaded = false;
    videoAD.Loaded = false;
    thisAppOpenAd.Loaded = false;
}

void AdsManager::on_destroy() {
    // A surplus manager that removed itself in awake() ends here, so it cannot clear the instance
    // pointer of the live one.
    if (instance != this) return;
    instance = nullptr;
    // Dropped ahead of the views and ads, so anything that runs during their destruction finds it
    // already reset.
    life_.reset();
    for (auto& b : banners_) {
        if (b.view) b.view->destroy();
        b.view.reset();
        b.Loaded = b.Showing = false;
    }
    for (auto& s : interstitialAd) s.destroy();
    rewardedInterstitialAD.destroy();
    videoAD.destroy();
    thisAppOpenAd.destroy();
}

// Asked again at each step rather than remembered, so a load scheduled while ads were allowed
// still does nothing if consent is gone when its delay runs out.
bool AdsManager::ads_allowed() const {
    return instance == this && !low_memory() && ctx().consent().can_request_ads();
}

// The condition groups as (ShowTestAds || unit.empty()), so test mode overrides even a configured
// identifier.
std::string AdsManager::unit_or_test(const std::string& unit, AdFormat format) const {
    return ShowTestAds || unit.empty() ? ctx().ad_sdk().test_unit(format) : unit;
}

// ---- Initialization and identifiers ---------------------------------------------------

void AdsManager::InitializeAdmob() {
    // When ads are not allowed this returns without scheduling a retry; a later call starts from
    // the beginning.
    Call call(*this, "InitializeAdmob");
    if (!ads_allowed()) return;
    checkForAdIds();
    // The reported status does not matter: whatever initialized, the loads are scheduled.
    ctx().ad_sdk().initialize(guard([](AdsManager& m) { m.OnInitializationComp(); }));
}

// Writes the test units into the fields themselves. Only the first banner identifier is filled,
// since showAdmobBanner() falls back on its own for an empty one. The interstitial list has its
// gaps filled but is not lengthened, so slots past its end stay without an ad.
void AdsManager::checkForAdIds() {
    AdSdk& sdk = ctx().ad_sdk();
    if (!admobBannerIds.empty() && admobBannerIds[0].empty())
        admobBannerIds[0] = sdk.test_unit(AdFormat::banner);
    for (auto& id : admobInterstitialIds)
        if (id.empty()) id = sdk.test_unit(AdFormat::interstitial);
    if (admobRewardedInterstitialID.empty())
        admobRewardedInterstitialID = sdk.test_unit(AdFormat::rewarded_interstitial);
    if (admobRewardedVideoID.empty()) admobRewardedVideoID = sdk.test_unit(AdFormat::rewarded);
    if (appOpenAdID.empty()) appOpenAdID = sdk.test_unit(AdFormat::app_open);
}

// The app-open ad is requested at once and the other formats after their delays, so it is the
// first in line when showAppOpenAd is set.
void AdsManager::OnInitializationComp() {
    invoke(&AdsManager::LoadVideoAD, kFirstVideoLoad);
    tryToLoadAllInterstitials();
    invoke(&AdsManager::loadAdmobRewardedInterstitial, kFirstRewardedInterstitialLoad);
    if (showAppOpenAd) LoadAppOpenAd();
}

// ---- Banners --------------------------------------------------------------------------

void AdsManager::show_banner(BannerSlot s) {
    const BannerSlotInfo& info = banner_slot_info(s);
    Call call(*this, info.show_op);
    if (!ads_allowed()) return;
    BannerSlotState& slot = banners_[static_cast<std::size_t>(s)];
    // A loaded banner is shown again from the view already held, which costs no new request and
    // does not advance the identifier rotation.
    if (slot.Loaded) {
        if (slot.view) {
            slot.view->show();
            slot.Showing = true;
        }
        return;
    }
    // Not loaded (never, still loading, or failed): start over with a fresh view.
    slot.view = showAdmobBanner(s);
}

std::unique_ptr<BannerView> AdsManager::showAdmobBanner(BannerSlot s) {
    BannerSlotState& slot = banners_[static_cast<std::size_t>(s)];
    // The caller assigns the result back to slot.view, so moving the present view out returns it
    // to its place and leaves the slot unchanged.
    if (!ads_allowed()) return std::move(slot.view);
    if (slot.view) slot.view->destroy();
    slot.view.reset();
    slot.view_id = 0;

    AdSdk& sdk = ctx().ad_sdk();
    std::string unit = sdk.test_unit(AdFormat::banner);
    if (!ShowTestAds) {
        // Each new view takes the next identifier in turn: with three of them bannerInc runs 0, 1,
        // 2, 0. An empty entry still uses up its turn and gets the test unit. With an empty list n
        // is 0, the test unit stands, and bannerInc returns to 0.
        const auto n = static_cast<int>(admobBannerIds.size());
        if (bannerInc >= 0 && bannerInc < n &&
            !admobBannerIds[static_cast<std::size_t>(bannerInc)].empty())
            unit = admobBannerIds[static_cast<std::size_t>(bannerInc)];
        ++bannerInc;
        if (bannerInc >= n) bannerInc = 0;
    }

    const BannerSlotInfo& info = banner_slot_info(s);
    auto view = sdk.create_banner(unit, banner_size(info.shape), info.position);
    // Without a view the slot ends up empty and not loaded, so the next show request tries again.
    if (!view) return nullptr;
    slot.view_id = ++next_view_id_;
    // The callbacks are attached before load() so that the outcome cannot arrive with nobody
    // listening.
    ListenToAdEvents(*view, s, slot.view_id);
    view->load(CreateAdRequest());
    return view;
}

// The callbacks carry the slot and the view's number instead of a pointer to the view, so a late
// event from a destroyed view can be recognised by its old number and dropped.
void AdsManager::ListenToAdEvents(BannerView& view, BannerSlot s, std::uint64_t id) {
    view.on_loaded = guard([s, id](AdsManager& m) { m.changeBannerBools(s, id, true); });
    view.on_load_failed =
        guard([s, id](AdsManager& m, const AdError&) { m.changeBannerBools(s, id, false); });
}

void AdsManager::changeBannerBools(BannerSlot s, std::uint64_t id, bool state) {
    BannerSlotState& slot = banners_[static_cast<std::size_t>(s)];
    // A view that was replaced since it started loading changes nothing.
    if (!slot.view || slot.view_id != id) return;
    // Both flags move together: a banner counts as showing from the moment it loads, and a failure
    // clears both, which makes the next show_banner() build a fresh view.
    slot.Loaded = state;
    slot.Showing = state;
}

// Does not ask ads_allowed(), so banners can still be taken down after consent is withdrawn. The
// view and its Loaded flag stay, which lets show_banner() bring it back without a load.
void AdsManager::hide_banners(HideGroup g) {
    const HideGroupInfo& info = hide_group_info(g);
    Call call(*this, info.op);
    for (BannerSlot s : info.slots) {
        BannerSlotState& slot = banners_[static_cast<std::size_t>(s)];
        if (slot.view) slot.view->hide();
        slot.Showing = false;
    }
}

void AdsManager::hideAllAdmobBanners() {
    // Being outermost, this Call is the one noted; the hide_banners() calls in the loop add no
    // entries of their own.
    Call call(*this, "hideAllAdmobBanners");
    for (const HideGroupInfo& g : kHideGroups) hide_banners(g.group);
}

// ---- Interstitials --------------------------------------------------------------------

void AdsManager::tryToLoadAllInterstitials() {
    invoke(&AdsManager::loadAdMobInterstital0, 1 * kInterstitialSpacing);
    invoke(&AdsManager::loadAdMobInterstital1, 2 * kInterstitialSpacing);
    invoke(&AdsManager::loadAdMobInterstital2, 3 * kInterstitialSpacing);
    invoke(&AdsManager::loadAdMobInterstital3, 4 * kInterstitialSpacing);
    invoke(&AdsManager::loadAdMobInterstital4, 5 * kInterstitialSpacing);
}

// The held ad is dropped before the new request, so the slot has nothing to show until the answer
// arrives. With two identifiers, slots 0 and 1 load and slots 2 to 4 return empty.
void AdsManager::load_interstitial_slot(int k) {
    if (!ads_allowed()) return;
    interstitialAd[static_cast<std::size_t>(k)].destroy();
    std::string unit;
    if (ShowTestAds)
        unit = ctx().ad_sdk().test_unit(AdFormat::interstitial);
    else if (static_cast<int>(admobInterstitialIds.size()) > k)
        unit =
            unit_or_test(admobInterstitialIds[static_cast<std::size_t>(k)], AdFormat::interstitial);
    else
        return;  // no identifier for this slot: it stays empty
    loadInterstitialAdCustom(k, unit);
}

void AdsManager::loadInterstitialAdCustom(int k, const std::string& unit) {
    auto done = [k](AdsManager& m, const std::shared_ptr<InterstitialAd>& ad,
                    const std::optional<AdError>& error) {
        // A failed load leaves the slot as it is and does not retry. The next
        // showAdmobInterstitial() that finds no slot ready schedules the loads again.
        if (!ad || error) return;
        auto& slot = m.interstitialAd[static_cast<std::size_t>(k)];
        // Two loads in flight for one slot: the later answer replaces the earlier ad.
        if (slot.ad && slot.ad != ad) slot.ad->destroy();
        slot.hold(ad);
        ad->on_impression = m.guard([](AdsManager& s) { s.isAdAlreadyShowing = true; });
        // Clearing wentToBackground tells the delayed check in DelayInAppOpen() that the app was
        // away for this ad, not because the player left. The same slot k is then refilled.
        ad->on_closed = m.guard([k](AdsManager& s) {
            s.wentToBackground = false;
            s.load_interstitial_slot(k);
            s.isAdAlreadyShowing = false;
        });
    };
    ctx().ad_sdk().load_interstitial(unit, CreateAdRequest(), guard(done));
}

// Returns false without changing anything when the slot has no ad ready, so the caller can go on
// to the next one.
bool AdsManager::showAdmobInter(int k) {
    auto& slot = interstitialAd[static_cast<std::size_t>(k)];
    if (!slot.ready()) return false;
    slot.ad->show();
    tryToLoadAllInterstitials();
    return true;
}

void AdsManager::showAdmobInterstitial() {
    Call call(*this, "showAdmobInterstitial");
    if (!ads_allowed()) return;
    // The lowest-numbered ready slot is used and the search stops there. If none is ready, this
    // request shows nothing and only schedules loads for later ones.
    for (int k = 0; k < kInterstitialSlots; ++k)
        if (showAdmobInter(k)) return;
    tryToLoadAllInterstitials();
}

// ---- Rewarded interstitial ------------------------------------------------------------

void AdsManager::loadAdmobRewardedInterstitial() {
    if (!ads_allowed()) return;
    rewardedInterstitialAD.destroy();
    auto done = [](AdsManager& m, const std::shared_ptr<RewardedInterstitialAd>& ad,
                   const std::optional<AdError>& error) {
        if (!ad || error) return;
        if (m.rewardedInterstitialAD.ad && m.rewardedInterstitialAD.ad != ad)
            m.rewardedInterstitialAD.ad->destroy();
        m.rewardedInterstitialAD.hold(ad);
        ad->on_impression = m.guard([](AdsManager& s) { s.isAdAlreadyShowing = true; });
        ad->on_closed = m.guard([](AdsManager& s) {
            s.wentToBackground = false;
            s.isAdAlreadyShowing = false;
            s.loadAdmobRewardedInterstitial();
        });
    };
    ctx().ad_sdk().load_rewarded_interstitial(
        unit_or_test(admobRewardedInterstitialID, AdFormat::rewarded_interstitial),
        CreateAdRequest(), guard(done));
}

bool AdsManager::checkIfAdmobRewardedInterstitialIsLoaded() {
    Call call(*this, "checkIfAdmobRewardedInterstitialIsLoaded");
    if (!ads_allowed()) return false;
    return rewardedInterstitialAD.ready();
}

void AdsManager::ShowAdmobRewardedInterstitial() {
    Call call(*this, "ShowAdmobRewardedInterstitial");
    if (!ads_allowed()) return;
    if (rewardedInterstitialAD.ready())
        rewardedInterstitialAD.ad->show([](const Reward&) {});  // this format never pays
    else
        loadAdmobRewardedInterstitial();
}

// ---- Rewarded video -------------------------------------------------------------------

void AdsManager::LoadVideoAD() {
    if (!ads_allowed()) return;
    videoAD.destroy();
    auto done = [](AdsManager& m, const std::shared_ptr<RewardedAd>& ad,
                   const std::optional<AdError>& error) {
        if (!ad || error) return;
        if (m.videoAD.ad && m.videoAD.ad != ad) m.videoAD.ad->destroy();
        m.videoAD.hold(ad);
        ad->on_impression = m.guard([](AdsManager& s) { s.isAdAlreadyShowing = true; });
        ad->on_closed = m.guard([](AdsManager& s) {
            s.wentToBackground = false;
            s.isAdAlreadyShowing = false;
            s.LoadVideoAD();
        });
    };
    ctx().ad_sdk().load_rewarded(unit_or_test(admobRewardedVideoID, AdFormat::rewarded),
                                 CreateAdRequest(), guard(done));
}

void AdsManager::ShowAdmobRewardedVideoAd() {
    Call call(*this, "ShowAdmobRewardedVideoAd");
    if (!ads_allowed()) return;
    if (!videoAD.ready()) {
        LoadVideoAD();
        return;
    }
    // One showing pays at most once, however often the SDK reports the reward.
    auto paid = std::make_shared<bool>(false);
    // The flag sits behind a shared pointer so that copies of the callback see the same value, and
    // so that the lambda can change it although its captures are const. Each showing makes a new
    // flag, so the next video can pay again.
    videoAD.ad->show(guard([paid](AdsManager& m, const Reward&) {
        if (*paid) return;
        *paid = true;
        m.grant_reward();
    }));
}

// The purpose is read when the reward arrives, not when the video starts, so changing
// reward_coins_count in between changes what is paid. A value of 2 adds 200 coins, 1 sets r_count
// to 2, and other values pay nothing.
void AdsManager::grant_reward() {
    const int purpose = mainmanu_shared::reward_coins_count;
    if (purpose == 2) {
        add_coins(ctx().store(), kCoinReward);
    } else if (purpose == 1) {
        r_count = 2;
    }
}

bool AdsManager::CheckIfAdmobRewardedVideoIsReady() {
    Call call(*this, "CheckIfAdmobRewardedVideoIsReady");
    // With no ad held the answer is false and no load starts; only an ad that is held but not
    // ready leads to a new request below.
    if (!ads_allowed() || !videoAD.ad) return false;
    if (videoAD.ready()) return true;
    LoadVideoAD();  // held but no longer showable (expired): fetch a fresh one
    return false;
}

bool AdsManager::CheckIfAdmobRewardVideoRewardInterIsLoaded() {
    Call call(*this, "CheckIfAdmobRewardVideoRewardInterIsLoaded");
    if (!ads_allowed()) return false;
    // The rewarded interstitial is asked only when no video is ready, in the same order of
    // preference as ShowAdmobRewardVideoRewardInter().
    return videoAD.ready() || checkIfAdmobRewardedInterstitialIsLoaded();
}

// Prefers the video, then the rewarded interstitial. When the second stands in, a video is
// requested for next time. When neither is ready nothing is shown: the video loads now and the
// rewarded interstitial after a delay of 1, which keeps the two requests apart.
void AdsManager::ShowAdmobRewardVideoRewardInter() {
    Call call(*this, "ShowAdmobRewardVideoRewardInter");
    if (!ads_allowed()) return;
    if (videoAD.ready()) {
        ShowAdmobRewardedVideoAd();
    } else if (checkIfAdmobRewardedInterstitialIsLoaded()) {
        ShowAdmobRewardedInterstitial();
        LoadVideoAD();
    } else {
        LoadVideoAD();
        invoke(&AdsManager::loadAdmobRewardedInterstitial, kRewardedInterstitialRetry);
    }
}

// ---- App-open ad ----------------------------------------------------------------------

void AdsManager::LoadAppOpenAd() {
    Call call(*this, "LoadAppOpenAd");
    if (!ads_allowed()) return;
    thisAppOpenAd.destroy();
    auto done = [](AdsManager& m, const std::shared_ptr<AppOpenAd>& ad,
                   const std::optional<AdError>& error) {
        // Unlike the other formats, this one logs its failures. An error with message "timeout"
        // and code 2 ends the line with "timeout (code 2)"; a missing ad without an error ends it
        // with "no ad".
        if (!ad || error) {
            std::string why = error ? error->message + " (code " + std::to_string(error->code) + ")"
                                    : std::string("no ad");
            m.ctx().device().log_error("AdsManager: app-open ad failed to load: " + why);
            return;
        }
        if (m.thisAppOpenAd.ad && m.thisAppOpenAd.ad != ad) m.thisAppOpenAd.ad->destroy();
        m.thisAppOpenAd.hold(ad);
        ad->on_impression = m.guard([](AdsManager& s) { s.isShowingAppOpenAd = true; });
        // The used ad is let go before the reload, and the banners hidden for it return last.
        // Clearing wentToBackground keeps the resume that follows the close from opening another
        // app-open ad.
        ad->on_closed = m.guard([](AdsManager& s) {
            s.wentToBackground = false;
            s.thisAppOpenAd.empty();
            s.isShowingAppOpenAd = false;
            s.LoadAppOpenAd();
            s.ShowBannersForAppOpenAd();
        });
        // The banners must come back on this path too, since no close event need follow a failed
        // show. No reload starts here; the next ShowAdmobAppOpenAd() that finds nothing ready
        // requests one.
        ad->on_failed_to_show = m.guard([](AdsManager& s, const AdError&) {
            s.thisAppOpenAd.empty();
            s.isShowingAppOpenAd = false;
            s.ShowBannersForAppOpenAd();
        });
    };
    ctx().ad_sdk().load_app_open(unit_or_test(appOpenAdID, AdFormat::app_open), CreateAdRequest(),
                                 guard(done));
}

void AdsManager::ShowAdmobAppOpenAd() {
    Call call(*this, "ShowAdmobAppOpenAd");
    if (!ads_allowed()) return;
    if (!thisAppOpenAd.ready()) {
        LoadAppOpenAd();  // nothing to show this time; the next return from background may
        return;
    }
    // The flag is set by the impression, so a second request while the ad is on screen stops here
    // and does not show it twice.
    if (isShowingAppOpenAd) return;
    thisAppOpenAd.ad->show();
    HideBannersForAppOpenAd();
}

void AdsManager::HideBannersForAppOpenAd() {
    if (!ads_allowed()) return;
    // The Showing flags stay as they are: they say which banners come back afterwards.
    for (auto& slot : banners_)
        if (slot.view && slot.Showing) slot.view->hide();
}

// Only banners still marked Showing return. One that hide_banners() took down while the ad was up
// has lost its mark and stays hidden.
void AdsManager::ShowBannersForAppOpenAd() {
    if (!ads_allowed()) return;
    for (auto& slot : banners_)
        if (slot.view && slot.Showing) slot.view->show();
}

// Going away only sets the flag; the decision waits until the app returns. A resume does not clear
// wentToBackground, which is left to the close callbacks.
void AdsManager::on_application_pause(bool paused) {
    if (instance != this) return;
    if (paused) {
        wentToBackground = true;
        return;
    }
    // A pending check is cancelled first, so quick switches away and back lead to one check, timed
    // from the last return.
    cancel_invoke(&AdsManager::DelayInAppOpen);
    invoke(&AdsManager::DelayInAppOpen, kAppOpenDelay);
}

// Runs 0.15 after a return. If one of our ads closed within that time, wentToBackground is already
// false and nothing opens. The null name keeps an automatic showing out of the call record.
void AdsManager::DelayInAppOpen() {
    Call internal(*this, nullptr);
    // Our own full-screen ads send the app away too; their impression or close keeps the
    // app-open ad from stacking on them.
    if (wentToBackground && showAppOpenAd && !isAdAlreadyShowing) ShowAdmobAppOpenAd();
}

}  // namespace cb
