#include "menu/levellock.h"

#include "menu/mainmanu.h"

namespace cb {

void levellock::on_enable() {
    const char* key = nullptr;
    int level = 0;
    if (mainmanu::formode == 2) {
        key = keys::levelss;
        level = mainmanu::pr_levelno;
    } else if (mainmanu::formode == 1) {
        key = keys::levels;
        level = mainmanu::pk_levelno;
    } else {
        return;
    }
    Store& store = ctx().store();
    // Replaying an earlier level must not take progress back.
    if (store.get(key) < level + 1) store.set(key, level + 1);
}

}  // namespace cb
