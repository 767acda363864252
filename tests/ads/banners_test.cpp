// Banner slots as a player sees them: a banner comes on screen once it loaded, hiding keeps
// it loaded for the next show, and identifiers are taken in turn by every creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ads_fixture.h"
#include "ads/ads_manager.h"

namespace cb::test {
namespace {

using S = BannerSlot;

// Every show operation against the documented table, written out here rather than read from
// the service's own slot table, so that a wrong row there fails: the size and anchor of the
// banner it asks for and the slot whose flags it fills.
struct ShowRow {
    // Has to match the name the service passes to its handler visitor letter for letter, since the
    // tests look the operation up by this string.
    const char* op;
    AdSize::Kind kind;
    int width;  // dp; AdSize::kFullWidth for the screen's width
    AdPosition position;
    S slot;
};

constexpr int kFull = AdSize::kFullWidth;
using K = AdSize::Kind;
using P = AdPosition;
// A row's index doubles as a banner index: the hide test runs the shows in this order on a fresh
// fixture, so row i creates banners[i]. Each row needs a slot of its own, because a second show of
// a slot replaces or reuses its view and the counts below would no longer fit.
const ShowRow kDocumentedShows[] = {
    {"showAdMobBannerTop", K::standard, 320, P::top, S::bannerViewTop},
    {"showAdMobBannerBottom", K::standard, 320, P::bottom, S::bannerViewBottom},
    {"showAdMobBannerTopLeft", K::standard, 320, P::top_left, S::bannerViewTopLeft},
    {"showAdMobBannerTopRight", K::standard, 320, P::top_right, S::bannerViewTopRight},
    {"showAdMobBannerBottomLeft", K::standard, 320, P::bottom_left, S::bannerViewBottomLeft},
    {"showAdMobBannerBottomRight", K::standard, 320, P::bottom_right, S::bannerViewBottomRight},
    {"showAdMobBannerCenter", K::standard, 320, P::center, S::bannerViewCenter},
    {"showAdMobRectangleBannerTop", K::medium_rectangle, 300, P::top, S::bannerViewRectangleTop},
    {"showAdMobRectangleBannerBottom", K::medium_rectangle, 300, P::bottom,
     S::bannerViewRectangleBottom},
    {"showAdMobRectangleBannerTopLeft", K::medium_rectangle, 300, P::top_left,
     S::bannerViewRectangleTopLeft},
    {"showAdMobRectangleBannerTopRight", K::medium_rectangle, 300, P::top_right,
     S::bannerViewRectangleTopRight},
    {"showAdMobRectangleBannerBottomLeft", K::medium_rectangle, 300, P::bottom_left,
     S::bannerViewRectangleBottomLeft},
    {"showAdMobRectangleBannerBottomRight", K::medium_rectangle, 300, P::bottom_right,
     S::bannerViewRectangleBottomRight},
    {"showAdMobRectangleBannerCenter", K::medium_rectangle, 300, P::center,
     S::bannerViewRectangleCenter},
    {"showAdmobAdpativeBannerCenter", K::adaptive, kFull, P::center,
     S::bannerViewFullAdaptiveCentre},
    {"showAdmobAdpativeBannerTop", K::adaptive, kFull, P::top, S::bannerViewFullAdaptiveTop},
    {"showAdmobAdpativeBannerBottom", K::adaptive, kFull, P::bottom,
     S::bannerViewFullAdaptiveBottom},
    {"showAdmobAdpativeBannerTopCustomWidth", K::adaptive, 500, P::top,
     S::bannerViewCustomWidthAdaptiveTop},
    {"showAdmobAdpativeBannerTopLeftCustomWidth", K::adaptive, 500, P::top_left,
     S::bannerViewCustomWidthAdaptiveTopLeft},
    {"showAdmobAdpativeBannerTopRightCustomWidth", K::adaptive, 500, P::top_right,
     S::bannerViewCustomWidthAdaptiveTopRight},
    {"showAdmobAdpativeBannerBottomCustomWidth", K::adaptive, 500, P::bottom,
     S::bannerViewCustomWidthAdaptiveBottom},
    {"showAdmobAdpativeBannerBottomLeftCustomWidth", K::adaptive, 500, P::bottom_left,
     S::bannerViewCustomWidthAdaptiveBottomLeft},
    {"showAdmobAdpativeBannerBottomRightCustomWidth", K::adaptive, 500, P::bottom_right,
     S::bannerViewCustomWidthAdaptiveBottomRight},
    {"showAdmobSmartBannerTop", K::smart, kFull, P::top, S::bannerViewSmartTop},
    {"showAdmobSmartBannerBottom", K::smart, kFull, P::bottom, S::bannerViewSmartBottom},
};

// Each hide operation and the slots it takes down, in the documented order of the groups.
struct HideRow {
    const char* op;
    std::vector<S> slots;
};
// The order of the rows is itself checked: hideAllAdmobBanners has to work through the groups in
// this sequence. The centre group lists one slot that no show row fills, so code walking these
// slots must expect one without a banner.
const HideRow kDocumentedHides[] = {
    {"hideAdmobTopBanner",
     {S::bannerViewTop, S::bannerViewRectangleTop, S::bannerViewFullAdaptiveTop,
      S::bannerViewCustomWidthAdaptiveTop, S::bannerViewSmartTop}},
    {"hideAdmobBottomBanner",
     {S::bannerViewBottom, S::bannerViewRectangleBottom, S::bannerViewFullAdaptiveBottom,
      S::bannerViewCustomWidthAdaptiveBottom, S::bannerViewSmartBottom}},
    {"hideAdmobBottomLeftBanner",
     {S::bannerViewBottomLeft, S::bannerViewRectangleBottomLeft,
      S::bannerViewCustomWidthAdaptiveBottomLeft}},
    {"hideAdmobBottomRightBanner",
     {S::bannerViewBottomRight, S::bannerViewRectangleBottomRight,
      S::bannerViewCustomWidthAdaptiveBottomRight}},
    {"hideAdmobCenterBanner",
     {S::bannerViewCenter, S::bannerViewRectangleCenter, S::bannerViewFullAdaptiveCentre,
      S::bannerViewCustomWidthAdaptiveCentre}},
    {"hideAdmobTopLeftBanner",
     {S::bannerViewTopLeft, S::bannerViewRectangleTopLeft,
      S::bannerViewCustomWidthAdaptiveTopLeft}},
    {"hideAdmobTopRightBanner",
     {S::bannerViewTopRight, S::bannerViewRectangleTopRight,
      S::bannerViewCustomWidthAdaptiveTopRight}},
};

// Collects the service's operations by name, so that a test can run them from the strings in the
// tables. If a name is registered twice, emplace keeps the first call and drops the later one.
class Handlers final : public HandlerVisitor {
  public:
    explicit Handlers(Behaviour* owner) : HandlerVisitor(owner) {}
    void handler(std::string_view name, std::function<void()> call) override {
        calls.emplace(std::string(name), std::move(call));
    }
    // The transparent comparator lets count() and find() take the tables' C strings without
    // building a std::string for each lookup.
    std::map<std::string, std::function<void()>, std::less<>> calls;
};

// Runs the whole show table through one service. Earlier banners stay loaded while later rows run,
// so a row that reached for a slot already filled would reuse that view and fail the count.
TEST(AdsBanners, EachShowOperationAsksForTheDocumentedSizeAndPlace) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    Handlers h(&ads);
    ads.handlers(h);
    for (const ShowRow& row : kDocumentedShows) {
        SCOPED_TRACE(row.op);
        // Stops the test on an unknown name; without it find() would return end() and the call
        // below would dereference that.
        ASSERT_TRUE(h.calls.count(row.op));
        // The count before the call is also the index the new banner will get, which is how
        // banner_loaded(before) answers this row's load and no other.
        const std::size_t before = f.sdk.banners.size();
        h.calls.find(row.op)->second();
        ASSERT_EQ(f.sdk.banners.size(), before + 1);
        const BannerRecord& rec = *f.sdk.banners.back();
        EXPECT_EQ(rec.position, row.position);
        EXPECT_EQ(rec.size.kind, row.kind);
        EXPECT_EQ(rec.size.width, row.width);
        // This only queues the answer. The flags can change no earlier than the next frame, whose
        // pump delivers it.
        f.sdk.banner_loaded(before);
        f.frames(1);
        EXPECT_TRUE(ads.banner(row.slot).Loaded);
        EXPECT_TRUE(ads.banner(row.slot).Showing);
    }
    // The one slot without a show operation stays empty; every other one was filled once.
    EXPECT_FALSE(ads.banner(S::bannerViewCustomWidthAdaptiveCentre).Loaded);
    // The table has 25 rows, so 25 records mean that each show created exactly one banner.
    EXPECT_EQ(f.sdk.banners.size(), std::size(kDocumentedShows));
}

// Uses a fresh fixture for each hide row, so that a banner taken down by one group cannot hide a
// mistake in the next. The order of hideAllAdmobBanners is then checked on a fixture of its own.
TEST(AdsBanners, EachHideOperationTakesDownItsDocumentedSlotsAndHideAllGoesInGroupOrder) {
    for (const HideRow& row : kDocumentedHides) {
        SCOPED_TRACE(row.op);
        AdsFixture f;
        AdsManager& ads = f.create_service();
        Handlers h(&ads);
        ads.handlers(h);
        for (const ShowRow& show : kDocumentedShows) h.calls.find(show.op)->second();
        for (std::size_t i = 0; i < f.sdk.banners.size(); ++i) f.sdk.banner_loaded(i);
        f.frames(1);
        h.calls.find(row.op)->second();
        // Checks the slots outside the group too: hideAdmobTopBanner has to clear 5 of the 25 and
        // leave the other 20 showing.
        for (const ShowRow& show : kDocumentedShows) {
            const bool in_group =
                std::find(row.slots.begin(), row.slots.end(), show.slot) != row.slots.end();
            EXPECT_EQ(ads.banner(show.slot).Showing, !in_group) << show.op;
        }
    }
    // hideAllAdmobBanners: the banners are hidden group by group, in the documented order.
    AdsFixture f;
    AdsManager& ads = f.create_service();
    Handlers h(&ads);
    ads.handlers(h);
    for (const ShowRow& show : kDocumentedShows) h.calls.find(show.op)->second();
    for (std::size_t i = 0; i < f.sdk.banners.size(); ++i) f.sdk.banner_loaded(i);
    f.frames(1);
    h.calls.find("hideAllAdmobBanners")->second();
    // Finds a slot's record by the index of its show row, which holds only because the loop above
    // ran the shows in table order on this fixture.
    auto banner_of = [&](S slot) -> const BannerRecord& {
        for (std::size_t i = 0; i < std::size(kDocumentedShows); ++i)
            if (kDocumentedShows[i].slot == slot) return *f.sdk.banners[i];
        // Reached when a hide row names a slot that no show row fills, apart from the one skipped
        // below; the exception fails the test.
        throw std::logic_error("no such slot");
    };
    // The fake's hide clock is raised before it is stored, so a hidden banner has at least 1 and 0
    // is a floor for the first group. The clock runs on across fixtures, so only the order of its
    // values means anything.
    int last_of_earlier_groups = 0;
    for (const HideRow& row : kDocumentedHides) {
        SCOPED_TRACE(row.op);
        // Starts as an inverted range, so the first record sets both ends. Only the group's
        // earliest and latest hide are kept; the order inside a group is not checked.
        int first = INT_MAX, last = 0;
        for (S slot : row.slots) {
            if (slot == S::bannerViewCustomWidthAdaptiveCentre) continue;  // never created
            const BannerRecord& rec = banner_of(slot);
            EXPECT_EQ(rec.hides, 1);
            first = std::min(first, rec.last_hide);
            last = std::max(last, rec.last_hide);
        }
        // If the first group was hidden at times 1 to 5, the second has to start at 6 or later. A
        // single banner hidden too early pulls its group's minimum down and fails here.
        EXPECT_GT(first, last_of_earlier_groups);
        last_of_earlier_groups = last;
    }
}

TEST(AdsBanners, AShowBeforeLoadingCreatesTheViewAndTheLoadPutsItOnScreen) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdmobAdpativeBannerTop();
    ASSERT_EQ(f.sdk.banners.size(), 1u);
    // Refers to the shared record, not to the vector's element, so it stays valid if more banners
    // are added.
    const BannerRecord& rec = *f.sdk.banners[0];
    EXPECT_EQ(rec.loads, 1);
    EXPECT_EQ(rec.shows, 0);  // a new banner comes on screen by itself once loaded
    EXPECT_FALSE(ads.banner(S::bannerViewFullAdaptiveTop).Loaded);
    EXPECT_FALSE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);

    f.sdk.banner_loaded(0);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Loaded);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);

    // Loaded: the next show reuses the view, no new request.
    ads.showAdmobAdpativeBannerTop();
    EXPECT_EQ(f.sdk.banners.size(), 1u);
    // The banner was already on screen, yet the service still passes the repeated show on to the
    // view.
    EXPECT_EQ(rec.shows, 1);
    EXPECT_EQ(rec.loads, 1);
}

// Until its load reports, a slot does not count as loaded, so a second show destroys the waiting
// view, creates another and uses up the next identifier.
TEST(AdsBanners, AShowWhileTheFirstLoadRunsReplacesTheLoadingView) {
    AdsFixture f([](AdsManager& m) { m.admobBannerIds = {"b0", "b1"}; });
    AdsManager& ads = f.create_service();
    ads.showAdMobRectangleBannerBottomLeft();
    ads.showAdMobRectangleBannerBottomLeft();
    ASSERT_EQ(f.sdk.banners.size(), 2u);
    // The SDK's list shares ownership of the record, so it can still be read after the service has
    // given up the view.
    EXPECT_TRUE(f.sdk.banners[0]->destroyed);
    EXPECT_EQ(f.sdk.banners[0]->unit, "b0");
    EXPECT_EQ(f.sdk.banners[1]->unit, "b1");

    // The replaced view's load still reports: it changes nothing.
    f.sdk.banner_loaded(0);
    f.frames(1);
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleBottomLeft).Loaded);
    f.sdk.banner_loaded(1);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleBottomLeft).Showing);
    // A late failure of the replaced view does not take the live one down either.
    f.sdk.banner_failed(0);
    f.frames(1);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleBottomLeft).Loaded);
}

// The order of the shows fixes the indices used below: 0 is the adaptive top banner, 1 the
// rectangle at the bottom left.
TEST(AdsBanners, HideAllThenShowOneBringsBackOnlyThatBannerWithoutANewLoad) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdmobAdpativeBannerTop();
    ads.showAdMobRectangleBannerBottomLeft();
    f.sdk.banner_loaded(0);
    f.sdk.banner_loaded(1);
    f.frames(1);

    ads.hideAllAdmobBanners();
    for (S s : {S::bannerViewFullAdaptiveTop, S::bannerViewRectangleBottomLeft}) {
        EXPECT_TRUE(ads.banner(s).Loaded);
        EXPECT_FALSE(ads.banner(s).Showing);
    }
    EXPECT_EQ(f.sdk.banners[0]->hides, 1);
    EXPECT_EQ(f.sdk.banners[1]->hides, 1);

    ads.showAdmobAdpativeBannerTop();
    EXPECT_EQ(f.sdk.banners.size(), 2u);
    // The first appearance came from the load and called no show(), so this 1 is the show after
    // the hide.
    EXPECT_EQ(f.sdk.banners[0]->shows, 1);
    EXPECT_TRUE(ads.banner(S::bannerViewFullAdaptiveTop).Showing);
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleBottomLeft).Showing);
    EXPECT_EQ(f.sdk.banners[1]->shows, 0);
}

TEST(AdsBanners, HideGroupsTakeDownTheirOwnPlaceOnly) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.showAdMobBannerTop();
    ads.showAdmobSmartBannerTop();
    ads.showAdMobBannerBottom();
    ads.showAdMobRectangleBannerTopLeft();
    for (std::size_t i = 0; i < 4; ++i) f.sdk.banner_loaded(i);
    f.frames(1);

    // Groups go by anchor, not by size: the standard and the smart banner at the top both go,
    // while the rectangle at the top left belongs to another group.
    ads.hideAdmobTopBanner();
    EXPECT_FALSE(ads.banner(S::bannerViewTop).Showing);
    EXPECT_FALSE(ads.banner(S::bannerViewSmartTop).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewBottom).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewRectangleTopLeft).Showing);
    ads.hideAdmobTopLeftBanner();
    EXPECT_FALSE(ads.banner(S::bannerViewRectangleTopLeft).Showing);
    EXPECT_TRUE(ads.banner(S::bannerViewBottom).Showing);
}

// The hides run over slots that never had a view; they must neither fail nor create one.
TEST(AdsBanners, HidingWithNothingCreatedIsHarmless) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ads.hideAllAdmobBanners();
    ads.hideAdmobCenterBanner();
    EXPECT_TRUE(f.sdk.banners.empty());
}

TEST(AdsBanners, AFailedLoadClearsTheFlagsAndTheNextShowTriesTheNextUnit) {
    AdsFixture f([](AdsManager& m) { m.admobBannerIds = {"b0", "b1"}; });
    AdsManager& ads = f.create_service();
    ads.showAdMobBannerBottom();
    f.sdk.banner_loaded(0);
    f.frames(1);
    ads.hideAdmobBottomBanner();
    ads.showAdMobBannerBottom();
    // Hiding kept the view loaded, so this show reused it and used up no identifier.
    EXPECT_EQ(f.sdk.banners.size(), 1u);

    // The network drops the banner on a refresh.
    f.sdk.banner_failed(0);
    f.frames(1);
    EXPECT_FALSE(ads.banner(S::bannerViewBottom).Loaded);
    EXPECT_FALSE(ads.banner(S::bannerViewBottom).Showing);
    EXPECT_FALSE(f.sdk.banners[0]->destroyed);  // the failed view stays until the next show

    ads.showAdMobBannerBottom();
    ASSERT_EQ(f.sdk.banners.size(), 2u);
    EXPECT_TRUE(f.sdk.banners[0]->destroyed);
    // Only creations advance the turn. Of the three shows the second reused a view, so the third
    // is the second creation and gets the second identifier.
    EXPECT_EQ(f.sdk.banners[1]->unit, "b1");
}

// Which unit each banner creation uses, and where bannerInc ends.
TEST(AdsBanners, IdentifiersAreTakenInTurnByAllSlotsTogether) {
    struct Case {
        const char* what;
        std::vector<std::string> ids;
        bool test_ads;
        std::vector<std::string> units;  // of five creations in five different slots
        // The index the next creation would use. With three ids, five creations use 0, 1, 2, 0, 1
        // and leave 2.
        int inc_after;
    };
    // Test mode and an empty list fall back to the SDK's test unit and leave the counter at 0. An
    // entry that falls back on its own still uses up its turn, so that case ends at 2 just like
    // three real ids.
    const Case cases[] = {
        {"three ids", {"b0", "b1", "b2"}, false, {"b0", "b1", "b2", "b0", "b1"}, 2},
        {"empty list", {}, false, std::vector<std::string>(5, "test/banner"), 0},
        {"test mode", {"b0", "b1", "b2"}, true, std::vector<std::string>(5, "test/banner"), 0},
        {"empty entries",
         {"", "b1", ""},
         false,
         {"test/banner", "b1", "test/banner", "test/banner", "b1"},
         2},
        {"one id", {"b0"}, false, std::vector<std::string>(5, "b0"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing c by reference works because the fixture runs this while building its start
        // scene, and the fixture ends with the same loop pass that c belongs to.
        AdsFixture f([&](AdsManager& m) {
            m.admobBannerIds = c.ids;
            m.ShowTestAds = c.test_ads;
        });
        AdsManager& ads = f.create_service();
        // Five different slots, so each show creates a view although no load is answered in
        // between; repeating a slot would destroy the view before it.
        ads.showAdMobBannerTop();
        ads.showAdMobRectangleBannerBottomLeft();
        ads.showAdmobAdpativeBannerTop();
        ads.showAdmobSmartBannerBottom();
        ads.showAdmobAdpativeBannerBottomRightCustomWidth();
        ASSERT_EQ(f.sdk.banners.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(f.sdk.banners[i]->unit, c.units[i]) << i;
        EXPECT_EQ(ads.bannerInc, c.inc_after);
    }
}

// finish_init() is not called here, so the SDK still holds the initialization callback when the
// two shows run. Both must create their banners at once instead of waiting for it.
TEST(AdsBanners, BannersLoadBeforeTheSdkFinishedInitializing) {
    AdsFixture f;
    AdsManager& ads = f.create_service();
    ASSERT_EQ(f.sdk.initialize_calls, 1);
    ads.showAdmobAdpativeBannerTop();
    ads.showAdMobRectangleBannerBottomLeft();
    EXPECT_EQ(f.sdk.banners.size(), 2u);
}

}  // namespace
}  // namespace cb::test
