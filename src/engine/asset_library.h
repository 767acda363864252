// The engine's asset service: every loaded asset (materials, meshes, sounds...) by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/assets.h"

namespace cb {

class AssetLibrary final : public Assets {
  public:
    Asset* find(const std::string& name) const override;
    Asset& add(std::unique_ptr<Asset> asset);
    std::size_t size() const { return assets_.size(); }
    template <class F>
    void each(F&& f) const {
        for (auto& [_, a] : assets_) f(*a);
    }

  private:
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
};

}  // namespace cb
