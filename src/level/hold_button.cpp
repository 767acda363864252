/*
 * Resolves two configured names to callables once, then fires them from two inputs. Pointer events
 * call them directly, while a keyboard key is polled each frame and compared with a held flag, so
 * one press and one release each fire once. A name that stays unresolved leaves an empty callable,
 * which is why the calls are guarded.
 */
#include "level/hold_button.h"

#include "platform/context.h"

namespace cb {

namespace {

class HandlerFinder final : public HandlerVisitor {
  public:
    HandlerFinder(Behaviour* owner, std::string_view name) : HandlerVisitor(owner), name_(name) {}
    void handler(std::string_view name, std::function<void()> call) override {
        // The first match wins; a later handler of the same name is ignored.
        if (name == name_ && !found) found = std::move(call);
    }
    std::function<void()> found;

  private:
    std::string_view name_;
};

}  // namespace

void HoldButton::fields(FieldVisitor& v) {
    v("target", target);
    v("on_press", on_press);
    v("on_release", on_release);
    v("key", key);
}

void HoldButton::awake() {
    press_ = bind(on_press);
    release_ = bind(on_release);
}

std::function<void()> HoldButton::bind(const std::string& name) {
    if (name.empty()) return {};
    auto dot = name.find('.');
    // For "wheel.turn" the dot is at 5, so type is the first 5 characters and op the 4 from index
    // 6. A name without a dot goes straight to the log.
    if (dot != std::string::npos) {
        std::string_view type(name.data(), dot);
        std::string_view op(name.data() + dot + 1, name.size() - dot - 1);
        for (auto& c : target->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->type_name() == type) {
                HandlerFinder finder(b, op);
                b->handlers(finder);
                // A behaviour of the right type without this handler does not end the search;
                // later components are still tried.
                if (finder.found) return finder.found;
            }
    }
    ctx().device().log_error(game_object().path() + ": HoldButton: no handler \"" + name + "\"");
    return {};
}

void HoldButton::update() {
    if (key.empty()) return;
    bool held = ctx().input().key(key);
    if (held == key_held_) return;
    // Recorded before the call, so a press that disables this button still gets its release from
    // on_disable.
    key_held_ = held;
    if (held && press_) press_();
    if (!held && release_) release_();
}

// Hidden with its key down, the button lets go as a lifted finger would.
void HoldButton::on_disable() {
    if (!key_held_) return;
    key_held_ = false;
    if (release_) release_();
}

void HoldButton::on_pointer_down(const PointerEvent&) {
    if (press_) press_();
}

void HoldButton::on_pointer_up(const PointerEvent&) {
    if (release_) release_();
}

}  // namespace cb
