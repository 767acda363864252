/*
 * Passes the stored parking count to the shared lock hider; a count of 3 hides locks 2 and 3.
 */
#include "menu/parkinglevelockimg.h"

#include "menu/level_locks.h"
#include "state/shared_state.h"

namespace cb {

void parkinglevelockimg::fields(FieldVisitor& v) {
    v("levels", levels);
}

void parkinglevelockimg::start() {
    unlock(ctx().store().get(keys::levelss));
}

void parkinglevelockimg::unlock(int count) {
    hide_open_level_locks(levels, count);
}

}  // namespace cb
