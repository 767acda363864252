// What the two lock displays of the level panels share: hiding the locks of open levels.
#pragma once

#include <vector>

namespace cb {

class GameObject;

// Hides the locks of levels 2 to `count` (capped at 10). Element i of `locks` is the lock of
// level i + 1; element 0 (level 1, always open) is never touched, and nothing is shown again.
void hide_open_level_locks(const std::vector<GameObject*>& locks, int count);

}  // namespace cb
