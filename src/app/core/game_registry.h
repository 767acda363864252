// Everything the game adds to the engine: its behaviours and the packages' components.
#pragma once

namespace cb {

class Registry;

void register_game(Registry& registry);
// Singletons of the game that a new app run must not inherit (AdsManager::instance).
void reset_game_singletons();

}  // namespace cb
