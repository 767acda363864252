// Scene loading. Loads requested during a frame happen at its end (step 6 of the frame):
// the current scene's objects are destroyed, except those kept across loads, and the new
// scene's objects are created and woken. The last request of a frame wins.
#pragma once

#include <string>
#include <string_view>

namespace cb {

class GameObject;

class Scenes {
  public:
    virtual ~Scenes() = default;
    virtual void load(std::string_view name) = 0;
    virtual void load(int build_index) = 0;
    virtual const std::string& active_name() const = 0;
    virtual int active_index() const = 0;
    // The object (a root object) survives scene loads until the app ends.
    virtual void keep_across_loads(GameObject& object) = 0;
};

}  // namespace cb
