// Behaviours: the game's classes, one per behaviour, attached to scene objects.
//
// When the engine calls each hook (all optional):
// - awake: once, when the scene has been created and the object is active, or the first
//   time a hidden object becomes active. Every field is bound by then.
// - on_enable / on_disable: every time the object becomes / stops being active in the
//   hierarchy (on_enable also at load), and when the behaviour itself is switched on / off.
// - start: once, before the first update or fixed_update, in the first frame it is active.
// - fixed_update: every physics step (0.02 s of game time), before the step.
// - on_trigger_enter / stay / exit, on_collision_enter: after the physics step that found
//   the contact, while both objects are active. The argument is the other collider.
// - update: once a frame; late_update: after sequences and timers ran.
// - on_pointer_down / drag / up: the event system's pointer events on this object's UI rect.
// - on_application_pause: true when the app goes to the background, false when it returns.
// - on_destroy: when the object is destroyed (scene unload included), if awake had run.
//
// Every hook and handler may show or hide objects, start sequences and request a scene
// load (which happens at the end of the frame). Hiding the behaviour's own object ends its
// sequences and timers; the running one finishes its current step first.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/context.h"
#include "platform/fields.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace cb {

class Collider;
struct Collision;
struct PointerEvent;

class Behaviour : public Component {
  public:
    Behaviour* as_behaviour() final { return this; }
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider& other) {}
    virtual void on_trigger_stay(Collider& other) {}
    virtual void on_trigger_exit(Collider& other) {}
    virtual void on_collision_enter(const Collision& collision) {}
    virtual void on_pointer_down(const PointerEvent& e) {}
    virtual void on_pointer_drag(const PointerEvent& e) {}
    virtual void on_pointer_up(const PointerEvent& e) {}
    virtual void on_application_pause(bool paused) {}

    // Public operations that buttons bind by name.
    virtual void handlers(HandlerVisitor&) {}

    // What the running app gives its behaviours.
    Context& ctx() const { return game_object().context(); }

    // Runs the sequence at once up to its first wait; it then belongs to this behaviour.
    void start_sequence(Sequence seq);

    // Calls `op` after `delay` seconds of game time, unless cancelled or the object is hidden.
    template <class T>
    void invoke(void (T::*op)(), double delay) {
        T* self = static_cast<T*>(this);
        schedule_invoke(
            key_of(op), [self, op] { (self->*op)(); }, delay);
    }
    template <class T>
    void cancel_invoke(void (T::*op)()) {
        cancel_invoke_key(key_of(op));
    }
    void cancel_all_invokes();
    template <class T>
    bool is_invoking(void (T::*op)()) const {
        return is_invoking_key(key_of(op));
    }

    bool started() const { return started_; }

  private:
    friend class Scene;
    friend class Scheduler;
    using InvokeKey = std::array<unsigned char, 2 * sizeof(void*)>;
    template <class T>
    static InvokeKey key_of(void (T::*op)()) {
        static_assert(sizeof(op) <= sizeof(InvokeKey));
        InvokeKey k{};
        std::memcpy(k.data(), &op, sizeof(op));
        return k;
    }
    void schedule_invoke(InvokeKey key, std::function<void()> call, double delay);
    void cancel_invoke_key(InvokeKey key);
    bool is_invoking_key(InvokeKey key) const;

    bool awoken_ = false;
    bool started_ = false;
    // The scene's bookkeeping: place in its load order, and whether it is on its list of
    // behaviours that may run (see Scene::each_running).
    std::uint64_t order_ = 0;
    bool in_running_ = false;
};

}  // namespace cb
