#pragma once

namespace cb {
class Registry;
// The launch consent gate, start screen, splash and ad break.
void register_flow(Registry& registry);
}  // namespace cb
