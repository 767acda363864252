// Designer-set fields and button handlers.
//
// A component declares its fields once:
//
//     void fields(FieldVisitor& v) override {
//         v("pk_cmpltpanel", pk_cmpltpanel);   // GameObject*: a path in the scene
//         v("loading_bar", loading_bar);       // Animator*: the component on that path
//         v("mat1", mat1);                     // Material*: an asset by name
//         v("speedMod", speedMod);             // a number; keeps its default when not given
//     }
//
// The scene loader binds the values of the scene file through this declaration. References
// (objects, components, assets) are required; plain values (numbers, flags, strings,
// vectors, lists of them) are optional and keep the value the constructor gave. Scripts and
// tools read fields through the same declaration, as `behaviour.field`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace cb {

class GameObject;
class Component;
class Asset;
class Behaviour;

struct ComponentRef {
    std::string type;                         // for messages: "Animator", "Label", ...
    std::function<bool(Component*)> accepts;  // the component is of the wanted type
    std::function<void(Component*)> set;
    std::function<Component*()> get;
};

struct AssetRef {
    std::string kind;  // "material", "texture", "sprite", "sky", "clip", "sound", "model"
    std::function<bool(Asset*)> accepts;
    std::function<void(Asset*)> set;
    std::function<Asset*()> get;
};

struct ListRef;
using FieldRef = std::variant<int*, float*, double*, bool*, std::string*, Vec2*, Vec3*, Color*,
                              GameObject**, ComponentRef, AssetRef, ListRef>;

struct ListRef {
    std::string element;  // element type, for messages
    std::function<std::size_t()> size;
    std::function<void(std::size_t)> resize;
    std::function<FieldRef(std::size_t)> at;
};

template <class T>
FieldRef make_field_ref(T& v);

template <class T>
struct TypeLabel {
    static std::string get() { return T::kTypeName; }
};

template <class T>
FieldRef make_field_ref(T& v) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
                  std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Color> ||
                  std::is_same_v<T, GameObject*>) {
        return &v;
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
        using U = std::remove_pointer_t<T>;
        return ComponentRef{
            TypeLabel<U>::get(), [](Component* c) { return dynamic_cast<U*>(c) != nullptr; },
            [&v](Component* c) { v = dynamic_cast<U*>(c); }, [&v]() -> Component* { return v; }};
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<Asset, std::remove_pointer_t<T>>) {
        using U = std::remove_pointer_t<T>;
        return AssetRef{U::kKind, [](Asset* a) { return dynamic_cast<U*>(a) != nullptr; },
                        [&v](Asset* a) { v = dynamic_cast<U*>(a); },
                        [&v]() -> Asset* { return v; }};
    } else if constexpr (requires {
                             typename T::value_type;
                             v.resize(0);
                         }) {
        using E = typename T::value_type;
        static_assert(!std::is_same_v<E, bool>, "use std::vector<int> for flags");
        return ListRef{"list", [&v] { return v.size(); }, [&v](std::size_t n) { v.resize(n); },
                       [&v](std::size_t i) { return make_field_ref<E>(v[i]); }};
    } else {
        static_assert(sizeof(T) == 0, "unsupported field type");
    }
}

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    virtual void visit(std::string_view name, FieldRef ref) = 0;

    template <class T>
    void operator()(std::string_view name, T& value) {
        visit(name, make_field_ref(value));
    }
};

// Handlers: public operations without arguments that buttons and scripts call by name.
//
//     void handlers(HandlerVisitor& h) override { h("maintocar", &mainmanu::maintocar); }
class HandlerVisitor {
  public:
    virtual ~HandlerVisitor() = default;
    virtual void handler(std::string_view name, std::function<void()> call) = 0;

    template <class T>
    void operator()(std::string_view name, void (T::*op)()) {
        T* self = static_cast<T*>(owner_);
        handler(name, [self, op] { (self->*op)(); });
    }

  protected:
    explicit HandlerVisitor(Behaviour* owner) : owner_(owner) {}
    Behaviour* owner_;
};

}  // namespace cb
