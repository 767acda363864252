#include "menu/level_locks.h"

#include <algorithm>

#include "platform/object.h"
#include "state/shared_state.h"

namespace cb {

void hide_open_level_locks(const std::vector<GameObject*>& locks, int count) {
    int open = std::min(count, kLevelsPerMode);
    // A scene that lists fewer locks than levels loses nothing but those locks.
    int last = std::min(open, static_cast<int>(locks.size()));
    for (int i = 1; i < last; ++i)
        if (GameObject* lock = locks[static_cast<std::size_t>(i)]) lock->set_active(false);
}

}  // namespace cb
