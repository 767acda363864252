// The showroom: stepping through the six buses, their paint on the shared material, prices,
// ownership, purchases, and the lock over the way on to the mode panel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "menu/field_binding.h"
#include "menu/mainmanu.h"
#include "menu/menu_fixture.h"
#include "platform/mesh.h"

namespace cb::test {
namespace {

// The row of bus n sits at index n - 1, which the purchase tests rely on, so rows must stay in bus
// order. `price_text` and `price` state the same amount and have to change together.
struct BusRow {
    int bus;
    const char* price_text;
    int price;
    bool left_shown, right_shown;
};
// The showroom as the player sees each bus, none of them bought.
constexpr BusRow kBuses[] = {
    {1, "Free", 0, false, true},    {2, "1000$", 1000, true, true}, {3, "1500$", 1500, true, true},
    {4, "1800$", 1800, true, true}, {5, "2000$", 2000, true, true}, {6, "2300$", 2300, true, false},
};

// Shared by the purchase and ownership suites below, which add their parameters to it.
class Showroom : public MenuFixture {
  protected:
    // Opens the showroom and steps with the next button to `bus`.
    void show_bus(int bus) {
        app.store.set("c", 1);  // no welcome bonus: the tests set the coins
        enter_menu();
        press("maintocar");
        // Bus 1 is on show when the panel opens, so bus 4 takes three presses.
        for (int i = 1; i < bus; ++i) press("right");
        // A fatal failure leaves this helper only; the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(mainmanu::forbus, bus);
    }
    Label& price() { return *at("Canvas/showroom/price").get_component<Label>(); }
};

TEST_F(Showroom, EachBusShowsItsPaintPriceAndArrows) {
    // One walk to the right through all six rows, then five presses back. Each press needs a shown
    // arrow, so a missing one fails as well.
    show_bus(1);
    for (const BusRow& row : kBuses) {
        SCOPED_TRACE(row.bus);
        EXPECT_EQ(mainmanu::forbus, row.bus);
        EXPECT_EQ(paint(), &texture(row.bus));
        EXPECT_EQ(price().text, row.price_text);
        EXPECT_EQ(shown("Canvas/showroom/left"), row.left_shown);
        EXPECT_EQ(shown("Canvas/showroom/right"), row.right_shown);
        bool locked = row.bus != 1;
        EXPECT_EQ(shown("Canvas/showroom/buy"), locked);
        EXPECT_EQ(shown("Canvas/showroom/lock"), locked);
        // Bus 6 has no right arrow, so the walk stops there instead of wrapping round to bus 1.
        if (row.right_shown) press("right");
    }
    for (int bus = 6; bus > 1; --bus) press("left");
    EXPECT_EQ(mainmanu::forbus, 1);
    EXPECT_EQ(paint(), &texture(1));
    EXPECT_FALSE(shown("Canvas/showroom/left"));
}

TEST_F(Showroom, BuyingBusOneOrOutsideTheRangeDoesNothing) {
    show_bus(1);
    app.store.set("coins", 5000);
    // The buy button is hidden for bus 1, so the handler is called directly. The values 0 and 7
    // lie just outside the range 1 to 6, and 5000 coins would pay for any bus, so a refusal cannot
    // be put down to the price.
    auto buy = find_handler(menu(), "buyy");
    for (int bus : {1, 0, 7}) {
        mainmanu::forbus = bus;
        buy();
    }
    EXPECT_EQ(coins(), 5000);
    EXPECT_FALSE(at("Canvas/showroom/sorry").active_self());
    EXPECT_FALSE(at("Canvas/showroom/purchased").active_self());
}

struct PurchaseCase {
    int bus;
    int coins_over_price;  // the balance minus the price
};
// `showpos` stays set on a stream, so it is switched off again. Bus 2 one coin short prints as
// "bus 2, price -1", and the exact price as "+0".
inline std::ostream& operator<<(std::ostream& os, const PurchaseCase& k) {
    return os << "bus " << k.bus << ", price " << std::showpos << k.coins_over_price
              << std::noshowpos;
}

class Purchase : public Showroom, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(Purchase, SucceedsFromThePriceUpAndChangesNothingBelowIt) {
    const auto [bus, over] = GetParam();
    const BusRow& row = kBuses[bus - 1];
    const std::string key = "bus" + std::to_string(bus);
    show_bus(bus);
    // Set after the bus is on show. For bus 5 and -1800 the balance is 2000 - 1800 = 200.
    app.store.set("coins", row.price + over);
    auto* error = at("menu/error").get_component<AudioSource>();
    auto* unlock = at("menu/unlock").get_component<AudioSource>();
    press("buyy");
    if (over < 0) {
        // A refusal leaves the balance and the ownership key as they were, and the bus stays
        // locked with its buy button.
        EXPECT_EQ(coins(), row.price + over);
        EXPECT_EQ(app.store.get(key), 0);
        EXPECT_TRUE(shown("Canvas/showroom/sorry"));
        EXPECT_FALSE(shown("Canvas/showroom/purchased"));
        EXPECT_TRUE(error->is_playing());
        EXPECT_EQ(unlock->play_count(), 0u);
        EXPECT_TRUE(shown("Canvas/showroom/buy"));
        EXPECT_TRUE(shown("Canvas/showroom/lock"));
    } else {
        // The price is taken off exactly once: bus 3 with 1750 coins leaves 250, and a balance
        // equal to the price leaves 0.
        EXPECT_EQ(coins(), over);
        EXPECT_EQ(app.store.get(key), 1);
        EXPECT_TRUE(shown("Canvas/showroom/purchased"));
        EXPECT_FALSE(shown("Canvas/showroom/sorry"));
        EXPECT_TRUE(unlock->is_playing());
        EXPECT_EQ(error->play_count(), 0u);
        EXPECT_FALSE(shown("Canvas/showroom/buy"));
        EXPECT_FALSE(shown("Canvas/showroom/lock"));
        EXPECT_EQ(price().text, row.price_text) << "the label keeps the price";
    }
    // Either message goes after a second of game time.
    run_for(0.9);
    EXPECT_TRUE(shown("Canvas/showroom/sorry") || shown("Canvas/showroom/purchased"));
    // Now 1.1 s after the press, just past the one-second life of the message; the check before it
    // was at 0.9 s.
    run_for(0.2);
    EXPECT_FALSE(shown("Canvas/showroom/sorry"));
    EXPECT_FALSE(shown("Canvas/showroom/purchased"));
}

// Each bus for sale is tried below, at and above its price, so a comparison that wrongly refuses
// the exact price fails. The last case is a balance of 10000.
INSTANTIATE_TEST_SUITE_P(
    Menu, Purchase,
    ::testing::Values(PurchaseCase{2, -1}, PurchaseCase{2, 0}, PurchaseCase{2, 1},
                      PurchaseCase{3, -1}, PurchaseCase{3, 0}, PurchaseCase{3, 250},
                      PurchaseCase{4, -1}, PurchaseCase{4, 0}, PurchaseCase{4, 1},
                      PurchaseCase{5, -1800}, PurchaseCase{5, 0}, PurchaseCase{5, 1},
                      PurchaseCase{6, -1}, PurchaseCase{6, 0}, PurchaseCase{6, 7700}));

TEST_F(Showroom, MessagesWaitOnGameTime) {
    show_bus(2);
    press("buyy");
    // Three real seconds pass with the game clock stopped, and the message must stay. It goes once
    // the clock has run for its second.
    app.runtime->time().set_scale(0);
    run_for(3);
    EXPECT_TRUE(shown("Canvas/showroom/sorry"));
    app.runtime->time().set_scale(1);
    run_for(1.1);
    EXPECT_FALSE(shown("Canvas/showroom/sorry"));
}

// Refusals come at 0 and 0.5 s, and the check at 1.1 s. The second does not restart the wait: the
// first ends near 1 s and hides the message, though the second would run to about 1.5 s.
TEST_F(Showroom, ASecondRefusalDoesNotKeepTheMessageLonger) {
    show_bus(3);
    press("buyy");
    run_for(0.5);
    press("buyy");
    run_for(0.6);
    EXPECT_FALSE(shown("Canvas/showroom/sorry")) << "the first wait to end hides the message";
}

struct OwnedCase {
    int stored;
    bool locked;
};
inline std::ostream& operator<<(std::ostream& os, const OwnedCase& k) {
    return os << "stored " << k.stored;
}

class OwnedBus : public Showroom, public ::testing::WithParamInterface<OwnedCase> {};

TEST_P(OwnedBus, AnyStoredValueOfOneOrMoreCountsAsOwned) {
    // Stored before the menu is entered, as a purchase from an earlier session would be.
    app.store.set("bus3", GetParam().stored);
    show_bus(3);
    EXPECT_EQ(shown("Canvas/showroom/buy"), GetParam().locked);
    EXPECT_EQ(shown("Canvas/showroom/lock"), GetParam().locked);
    EXPECT_EQ(price().text, "1500$");
    EXPECT_EQ(paint(), &texture(3));
}

// Ownership means one or more, not merely non-zero: 2 counts as owned and -1 does not.
INSTANTIATE_TEST_SUITE_P(Menu, OwnedBus,
                         ::testing::Values(OwnedCase{0, true}, OwnedCase{1, false},
                                           OwnedCase{2, false}, OwnedCase{-1, true}));

TEST_F(Showroom, ABoughtBusStaysBoughtWhenSteppedAwayAndBack) {
    show_bus(4);
    // Exactly the price of bus 4, so the purchase succeeds and leaves nothing for bus 5.
    app.store.set("coins", 1800);
    press("buyy");
    press("right");
    EXPECT_TRUE(shown("Canvas/showroom/buy")) << "bus 5 is not owned";
    press("left");
    EXPECT_FALSE(shown("Canvas/showroom/buy"));
    EXPECT_FALSE(shown("Canvas/showroom/lock"));
    EXPECT_EQ(price().text, "1800$");
}

// The lock image of a bus not owned lies over the showroom's next button and takes the tap.
TEST_F(Showroom, ABusNotOwnedCannotBeTakenOnToTheModePanel) {
    show_bus(2);
    // The tap goes to the button's centre, where the lock lies on top. After the purchase the lock
    // is gone and the same tap opens the loading panel.
    tap("Canvas/showroom/next");
    EXPECT_FALSE(shown("Canvas/loading"));
    EXPECT_TRUE(shown("Canvas/showroom"));
    app.store.set("coins", 1000);
    press("buyy");
    tap("Canvas/showroom/next");
    EXPECT_TRUE(shown("Canvas/loading"));
    EXPECT_FALSE(shown("Canvas/showroom"));
}

// The paint is on the shared material, so the level's bus wears it; the menu paints bus 1
// again when it comes back.
TEST_F(Showroom, TheChosenPaintIsWhatTheBusWearsInTheLevel) {
    // Without ownership the lock would take the tap on the next button, and the run would not get
    // as far as the mode panel.
    app.store.set("bus5", 1);
    show_bus(5);
    press("cartomode");
    run_for(7.6);
    press("modetopick");
    press("pk_level1");
    // Waits out the delay between choosing a level and the level scene; the assertion below stops
    // the test if that scene has not come up.
    run_for(12.6);
    ASSERT_EQ(app.runtime->active_name(), "gameplay");
    auto* bus = at("bus").get_component<MeshRenderer>();
    EXPECT_EQ(bus->material, mat1);
    // The level's bus holds the same material object, so it shows paint 5 without anything being
    // copied to it.
    EXPECT_EQ(bus->material->main_texture(), &texture(5));
    app.runtime->load("mainmanu");
    frames(2);
    EXPECT_EQ(mainmanu::forbus, 1);
    EXPECT_EQ(paint(), &texture(1));
}

}  // namespace
}  // namespace cb::test
