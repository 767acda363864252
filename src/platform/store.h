// The persistent key-value store: integers by string key. A key never written reads 0.
// A write is visible to the next read at once; it is durable by the end of the frame it
// was made in, and at once when the app is paused or quits.
#pragma once

#include <string_view>

namespace cb {

class Store {
  public:
    virtual ~Store() = default;
    virtual int get(std::string_view key) const = 0;
    virtual void set(std::string_view key, int value) = 0;
};

}  // namespace cb
