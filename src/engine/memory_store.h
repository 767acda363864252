// A store that keeps its values in memory only: for tests and tools that want no files.
#pragma once

#include <map>
#include <string>

#include "platform/store.h"

namespace cb {

class MemoryStore final : public Store {
  public:
    int get(std::string_view key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void set(std::string_view key, int value) override { values_[std::string(key)] = value; }

  private:
    std::map<std::string, int, std::less<>> values_;
};

}  // namespace cb
