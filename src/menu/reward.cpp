/*
 * Pays the award through add_coins and reads the balance back from the store every frame, so later
 * changes show too.
 */
#include "menu/reward.h"

#include <string>

#include "state/coins.h"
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
    add_coins(store, kAward);
}

void reward::update() {
    txt->text = std::to_string(ctx().store().get(keys::coins));
    txt->set_enabled(true);
}

}  // namespace cb
