/*
 * Pays the award into the stored coin balance and shows that balance in a label. The two hooks
 * share only the store, so 1200 coins become 1700 and the next update displays it.
 */
#include "menu/reward.h"

#include <string>

#include "state/shared_state.h"

namespace cb {

namespace {
constexpr int kAward = 500;
}  // namespace

void reward::fields(FieldVisitor& v) {
    v("txt", txt);
}

void reward::on_enable() {
    Store& store = ctx().store();
    store.set(keys::coins, store.get(keys::coins) + kAward);
}

void reward::update() {
    txt->text = std::to_string(ctx().store().get(keys::coins));
    txt->set_enabled(true);
}

}  // namespace cb
