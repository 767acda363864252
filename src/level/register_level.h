// The level's behaviours (the level controller, the spawn chooser, hold buttons), for the
// scene loader.
#pragma once

namespace cb {

class Registry;

void register_level(Registry& registry);

}  // namespace cb
