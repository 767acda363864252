/*
 * Owns assets by name: an unknown name gives null, and adding under a taken name destroys the
 * asset held before.
 */
#include "engine/asset_library.h"

namespace cb {

Asset* AssetLibrary::find(const std::string& name) const {
    auto it = assets_.find(name);
    return it == assets_.end() ? nullptr : it->second.get();
}

Asset& AssetLibrary::add(std::unique_ptr<Asset> asset) {
    std::string name = asset->name();
    auto& slot = assets_[name];
    slot = std::move(asset);
    return *slot;
}

}  // namespace cb
