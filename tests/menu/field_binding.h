// Binds designer-set fields and button handlers by name, as the scene loader does, for
// scenes built in code. Binding goes through the behaviour's own field and handler
// declarations, so a misspelt or missing field fails the test that builds the scene.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/field_access.h"
#include "platform/behaviour.h"
#include "platform/fields.h"
#include "platform/ui.h"

namespace cb::test {

// Applies `apply` to the declared field `name` (the reader scripts use); false when there is
// no such field or `apply` refuses it.
inline bool bind_field(Component& c, std::string_view name,
                       const std::function<bool(FieldRef&)>& apply) {
    auto f = find_field(c, name);
    return f && apply(*f);
}

inline bool bind_object(FieldRef& ref, GameObject* target) {
    if (auto* p = std::get_if<GameObject**>(&ref)) {
        **p = target;
        return true;
    }
    if (auto* c = std::get_if<ComponentRef>(&ref)) {
        // The first component the field accepts wins, so the order of components matters if
        // several would fit.
        for (auto& comp : target->components())
            if (c->accepts(comp.get())) {
                c->set(comp.get());
                return true;
            }
    }
    return false;
}

// A reference to an object, or to the component of the field's type on it.
inline void bind_ref(Component& c, std::string_view field, GameObject& target) {
    const bool bound =
        bind_field(c, field, [&](FieldRef& ref) { return bind_object(ref, &target); });
    if (!bound) ADD_FAILURE() << c.type_name() << "." << field << " not bound to " << target.path();
}

inline void bind_ref(Component& c, std::string_view field, Asset& asset) {
    const bool bound = bind_field(c, field, [&](FieldRef& ref) {
        auto* a = std::get_if<AssetRef>(&ref);
        if (!a || !a->accepts(&asset)) return false;
        a->set(&asset);
        return true;
    });
    if (!bound) ADD_FAILURE() << c.type_name() << "." << field << " not bound to " << asset.name();
}

inline void bind_ref(Component& c, std::string_view field,
                     const std::vector<GameObject*>& targets) {
    const bool bound = bind_field(c, field, [&](FieldRef& ref) {
        auto* l = std::get_if<ListRef>(&ref);
        if (!l) return false;
        l->resize(targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            FieldRef e = l->at(i);
            if (!bind_object(e, targets[i])) return false;
        }
        return true;
    });
    if (!bound) ADD_FAILURE() << c.type_name() << "." << field << " not bound to a list";
}

template <class T>
void set_value(Component& c, std::string_view field, T value) {
    const bool bound = bind_field(c, field, [&](FieldRef& ref) {
        auto* p = std::get_if<T*>(&ref);
        if (!p) return false;
        **p = value;
        return true;
    });
    if (!bound) ADD_FAILURE() << c.type_name() << "." << field << " has no such value field";
}

// Names and calls are filled in step, so one index serves both lists.
class HandlerFinder final : public HandlerVisitor {
  public:
    explicit HandlerFinder(Behaviour& b) : HandlerVisitor(&b) {}
    void handler(std::string_view name, std::function<void()> call) override {
        names.emplace_back(name);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> names;
    std::vector<std::function<void()>> calls;
};

inline std::vector<std::string> handler_names(Behaviour& b) {
    HandlerFinder f(b);
    b.handlers(f);
    return f.names;
}

// Returns an empty function when no handler has the name, so test the result before calling it.
// The copy returned does not depend on the finder.
inline std::function<void()> find_handler(Behaviour& b, std::string_view name) {
    HandlerFinder f(b);
    b.handlers(f);
    for (std::size_t i = 0; i < f.names.size(); ++i)
        if (f.names[i] == name) return f.calls[i];
    return {};
}

// Binds a button's click to "behaviour.handler", as a scene file's "on_click" does.
inline void bind_click(Button& button, Behaviour& target, std::string_view handler) {
    auto call = find_handler(target, handler);
    if (!call) ADD_FAILURE() << target.type_name() << " has no handler " << handler;
    button.on_click.push_back(
        {&target.game_object(), target.type_name() + "." + std::string(handler), call});
}

}  // namespace cb::test
