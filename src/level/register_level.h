// The level's behaviours and the vehicle package's components, for the scene loader.
#pragma once

namespace cb {

class Registry;

void register_level(Registry& registry);

}  // namespace cb
