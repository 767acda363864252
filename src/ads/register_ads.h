// The advertising service's component type.
#pragma once

namespace cb {

class Registry;

void register_ads(Registry& r);

}  // namespace cb
