// The two moves of the coin ledger. Every change of "coins" goes through them, so the balance
// never wraps: a payment stops at the top of the int range, and a purchase or toll is only
// made when the whole price is there.
#pragma once

#include "platform/store.h"

namespace cb {

// Adds `amount` (0 or more) to "coins", stopping at INT_MAX.
void add_coins(Store& store, int amount);
// Takes `price` (0 or more) from "coins" when the balance holds it; false, and nothing
// changes, when it does not.
bool spend_coins(Store& store, int price);

}  // namespace cb
