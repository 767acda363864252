// The haptics and minimap packages' components for scene files.
#pragma once

namespace cb {

class Registry;

void register_packages(Registry& registry);

}  // namespace cb
