// A button that reports both ends of a press, for controls that act while held (the horn):
// the press runs `on_press`, the release (wherever it happens) runs `on_release`. Each names
// a handler as "behaviour.handler" of that behaviour on the `target` object, found when the
// button first wakes (awake); a name that finds nothing is logged and stays silent. A `key`
// (the desktop's "h" for the horn) presses it too, while held; update watches it.
#pragma once

#include <functional>
#include <string>

#include "platform/behaviour.h"

namespace cb {

class HoldButton : public Behaviour {
  public:
    static constexpr const char* kTypeName = "HoldButton";
    void fields(FieldVisitor& v) override;
    void awake() override;
    void update() override;
    void on_disable() override;
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;

    GameObject* target = nullptr;
    std::string on_press;
    std::string on_release;
    std::string key;

  private:
    std::function<void()> bind(const std::string& name);
    std::function<void()> press_;
    std::function<void()> release_;
    bool key_held_ = false;
};

}  // namespace cb
