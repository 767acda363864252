/*
 * Reads the balance from the store, checks it, then writes it back.
 */
#include "state/coins.h"

#include <climits>

#include "state/shared_state.h"

namespace cb {

void add_coins(Store& store, int amount) {
    const int balance = store.get(keys::coins);
    // Testing against INT_MAX - amount avoids overflow: INT_MAX - 1 plus 5 stores INT_MAX.
    store.set(keys::coins, balance > INT_MAX - amount ? INT_MAX : balance + amount);
}

bool spend_coins(Store& store, int price) {
    const int balance = store.get(keys::coins);
    if (balance < price) return false;
    store.set(keys::coins, balance - price);
    return true;
}

}  // namespace cb
