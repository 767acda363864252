// Compiled with the game's include path only: platform/ and the game's folders are there.
#include "level/gameplay.h"
#include "platform/context.h"
