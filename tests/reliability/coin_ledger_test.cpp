// The coin ledger at the top of its range: every payment stops at INT_MAX instead of
// wrapping to a large negative balance, and a purchase still needs the full price.
#include <gtest/gtest.h>

#include <climits>

#include "engine/memory_store.h"
#include "menu/menu_fixture.h"
#include "state/coins.h"

namespace cb {
namespace {

TEST(CoinLedger, PaymentsSaturateAndSpendingNeedsTheFullPrice) {
    struct Case {
        const char* name;
        int balance;
        int add;    // paid in first (0: none)
        int spend;  // then spent (0: none)
        bool spent;
        int after;
    };
    const Case cases[] = {
        {"an ordinary payment", 300, 200, 0, false, 500},
        {"a payment up to the top", INT_MAX - 200, 200, 0, false, INT_MAX},
        {"a payment past the top", INT_MAX - 100, 300, 0, false, INT_MAX},
        {"a payment at the top", INT_MAX, 500, 0, false, INT_MAX},
        {"a payment onto a negative balance", -50, 300, 0, false, 250},
        {"a purchase at the top", INT_MAX, 0, 2300, true, INT_MAX - 2300},
        {"a purchase with exactly the price", 1500, 0, 1500, true, 0},
        {"a purchase one coin short", 1499, 0, 1500, false, 1499},
        {"a purchase on a negative balance", -5, 0, 100, false, -5},
        {"a saturated balance still buys", INT_MAX - 1, 300, 1000, true, INT_MAX - 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store;
        store.set("coins", c.balance);
        if (c.add) add_coins(store, c.add);
        if (c.spend) {
            EXPECT_EQ(spend_coins(store, c.spend), c.spent);
        }
        EXPECT_EQ(store.get("coins"), c.after);
    }
}

using TopBalance = test::MenuFixture;

TEST_F(TopBalance, TheWelcomeBonusAndAVideoStopAtTheTop) {
    app.store.set("coins", INT_MAX - 10);
    enter_menu();
    EXPECT_EQ(coins(), INT_MAX) << "the welcome bonus wrapped";
    ASSERT_NO_FATAL_FAILURE(watch_first_coin_video());
    EXPECT_EQ(coins(), INT_MAX) << "the video's reward wrapped";
}

}  // namespace
}  // namespace cb
