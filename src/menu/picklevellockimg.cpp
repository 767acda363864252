/*
 * Reads the pick-and-drop count once and hands it on; a count of 0 or 1 hides no lock.
 */
#include "menu/picklevellockimg.h"

#include "menu/level_locks.h"
#include "state/shared_state.h"

namespace cb {

void picklevellockimg::fields(FieldVisitor& v) {
    v("levels", levels);
}

void picklevellockimg::start() {
    unlock(ctx().store().get(keys::levels));
}

void picklevellockimg::unlock(int count) {
    hide_open_level_locks(levels, count);
}

}  // namespace cb
