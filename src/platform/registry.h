// The component types that scene files may name. Each module registers its types once at
// app start (register_<module>(Registry&)); the loader creates components by type name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace cb {

class Registry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void add() {
        add(T::kTypeName, [] { return std::make_unique<T>(); });
    }
    void add(std::string type_name, Factory factory) {
        factories_[std::move(type_name)] = std::move(factory);
    }
    const Factory* find(std::string_view type_name) const {
        auto it = factories_.find(type_name);
        return it == factories_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [k, _] : factories_) out.push_back(k);
        return out;
    }

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace cb
