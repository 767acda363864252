// Scene objects, their transforms and components.
//
// A scene is a tree of GameObjects. Each has a name, a tag (compared exactly), an active
// flag, a transform and components. An object is active in the hierarchy when it and all
// its parents are active; showing or hiding is setting the active flag. set_active() may be
// called from any hook or handler: the engine runs on_enable/on_disable of the affected
// behaviours at once, ends the sequences and timers of behaviours that stop being active,
// and adds or removes the object's colliders from the physics world.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace cb {

class GameObject;
class Behaviour;
class FieldVisitor;
class Scene;
class Context;

// Position, rotation and scale relative to the parent object (world when there is none).
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    void set_local_euler(Vec3 degrees) { set_local_rotation(Quat::euler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Rotates about the object's own axes by the given degrees.
    void rotate_local(Vec3 axis, float degrees);
    // Moves on a circle about `point` around world `axis`, turning the object by the same angle.
    void rotate_around(Vec3 point, Vec3 axis, float degrees);
    // Turns the object so that its forward axis points at `target`.
    void look_at(Vec3 target, Vec3 world_up = Vec3::up());

    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;

    GameObject& game_object() const { return owner_; }
    // Bumped on every change to this transform or a parent's; lets physics and the renderer
    // skip objects that did not move.
    unsigned version() const { return version_; }
    // Bumped only when this transform's own local values change, not when a parent moves:
    // a shape's place on the body it belongs to changes only with these.
    unsigned local_version() const { return local_version_; }

    // Engine: physics counts the static colliders standing on this object; moving it (or a
    // parent) then tells the scene's physics to look at its static colliders again.
    void watch_moves(int delta) { watchers_ += delta; }

  private:
    void touched();
    void refresh_world() const;
    GameObject& owner_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
    unsigned version_ = 0;
    unsigned local_version_ = 0;
    int watchers_ = 0;
    // World values, computed on first read after a change here or above, so that reading a
    // deep object's position every frame does not walk up its parents each time.
    mutable bool world_valid_ = false;
    mutable Vec3 world_position_{};
    mutable Quat world_rotation_{};
    mutable Vec3 world_scale_{1, 1, 1};
};

// Anything attached to an object. Components declare their designer-set fields once in
// fields(); the scene loader binds them and scripts read them through the same declaration.
class Component {
  public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    // Switching a component off stops its hooks (behaviours) or its work (animators, labels).
    void set_enabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool is_active_and_enabled() const { return enabled_ && in_active_object_; }

    virtual void fields(FieldVisitor&) {}
    // This component as a behaviour, or nullptr: cheaper than a dynamic_cast where the engine
    // asks it of every component on an object (contacts, activity changes).
    virtual Behaviour* as_behaviour() { return nullptr; }
    // The name of the component type as scene files and scripts write it.
    const std::string& type_name() const { return type_name_; }

  protected:
    virtual void on_enabled_changed() {}

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    std::string type_name_;
    bool enabled_ = true;
    // The object's active_in_hierarchy(), kept here by the scene as it changes: the frame's
    // passes ask this of every behaviour, and the object is another cache line away.
    bool in_active_object_ = false;
};

class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // The object at a '/'-separated path of child names below this one, or nullptr.
    GameObject* find(std::string_view path) const;
    // Path from the scene root, as scene files write references.
    std::string path() const;

    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* get_component_in_children() const {
        if (auto* t = get_component<T>()) return t;
        for (auto* c : children_)
            if (auto* t = c->get_component_in_children<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Scene& scene() const { return *scene_; }
    Context& context() const;

    // Removes the object and its children at the end of the frame.
    void destroy();
    bool destroyed() const { return destroyed_; }

  private:
    friend class Scene;
    friend class Transform;
    void refresh_active(bool parent_active);

    // What a walk over the tree reads comes first, together in the first cache line.
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_;
    std::string name_;
    std::string tag_;
    Transform transform_;
};

}  // namespace cb
