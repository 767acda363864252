// The ad break that follows the showing of a panel.
#include "flow/ad_on_off.h"

#include <gtest/gtest.h>

#include "ads/ads_fixture.h"

namespace cb::test {
namespace {

struct AdBreak : ::testing::Test {
    // Both pointers stand before the fixture member, so their null initializers run first and
    // cannot wipe out what the scene builder stores.
    GameObject* panel = nullptr;
    GameObject* notice = nullptr;
    AdsFixture f{{}, [this](Scene& s) {
                     auto& n = s.create_object("ad_loading_panel");
                     n.set_active(false);
                     auto& p = s.create_object("panel");
                     // Hidden at load, so each test picks the moment of showing.
                     p.set_active(false);
                     s.add<AdOnOff>(p).ad_loading_panel = &n;
                     panel = &p;
                     notice = &n;
                 }};
    void SetUp() override {
        // The service must exist before the scene that uses it loads; the load also fills in the
        // two pointers.
        f.create_service();
        f.runtime->load("mainmanu");
        f.frames(1);
    }
    int rects() const { return f.calls("AdsManager.showAdMobRectangleBannerBottomLeft"); }
    int interstitials() const { return f.calls("AdsManager.showAdmobInterstitial"); }
};

TEST_F(AdBreak, ShowingThePanelRequestsABannerAndAnInterstitialAfterTwoAndAHalfRealSeconds) {
    f.runtime->time().set_scale(0);  // a paused level: the wait runs on real time
    panel->set_active(true);
    EXPECT_TRUE(notice->active_self());
    EXPECT_EQ(rects(), 1);
    // 2.45 and then 2.55 seconds in total bracket the 2.5 second wait.
    f.run_for(2.45);
    EXPECT_EQ(interstitials(), 0);
    f.run_for(0.1);
    EXPECT_EQ(interstitials(), 1);
    EXPECT_FALSE(notice->active_self());
}

TEST_F(AdBreak, HiddenAndShownAgainWithinTheWaitRestartsIt) {
    panel->set_active(true);
    f.run_for(1.0);
    panel->set_active(false);
    f.run_for(0.5);
    panel->set_active(true);
    // The banner is asked for at each showing, without waiting.
    EXPECT_EQ(rects(), 2);
    f.run_for(1.5);  // where the first break would have ended
    EXPECT_EQ(interstitials(), 0);
    EXPECT_TRUE(notice->active_self());
    // 2.6 seconds after the second showing, past its own wait.
    f.run_for(1.1);
    EXPECT_EQ(interstitials(), 1);
    // Catches a leftover first wait that would fire a second interstitial.
    f.run_for(5);
    EXPECT_EQ(interstitials(), 1);
}

}  // namespace
}  // namespace cb::test
