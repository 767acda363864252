// Compiled with the game's include path only: it must fail, since the game sees no engine.
#include "engine/scene.h"
