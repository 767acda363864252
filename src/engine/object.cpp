/*
 * Keeps the scene tree's poses, active states and destruction marks. Local values are the source
 * of truth for a pose; a change clears the cached world values of the whole subtree, and the next
 * read computes them again from the parents down. World setters convert to the parent's frame and
 * end in the local setters. Activity and destruction also spread from parent to children, with the
 * scene told on the way.
 */
#include "platform/object.h"

#include "engine/physics_world.h"
#include "engine/scene.h"

namespace cb {

// ---- Transform

void Transform::touched() {
    // This rises even when the cache is already stale, because physics compares versions to notice
    // moves.
    ++version_;
    world_valid_ = false;
    if (watchers_ > 0) owner_.scene().physics().note_fixed_moved();
    for (auto* c : owner_.children()) c->transform().touched();
}

void Transform::set_local_position(Vec3 p) {
    local_position_ = p;
    // Counts only changes to this transform's own values, while version_ also rises when a parent
    // moves. Physics uses the difference to tell whether a collider moved within its body.
    ++local_version_;
    touched();
}
void Transform::set_local_rotation(Quat q) {
    local_rotation_ = q.normalized();
    ++local_version_;
    touched();
}
void Transform::set_local_scale(Vec3 s) {
    local_scale_ = s;
    ++local_version_;
    touched();
}

void Transform::refresh_world() const {
    if (world_valid_) return;
    if (GameObject* p = owner_.parent()) {
        const Transform& up = p->transform();
        // The parent's cached fields are read directly below, so they must be current first. With
        // an unrotated parent at x = 10 and scale 2, local x = 1 lands at 12.
        up.refresh_world();
        world_position_ =
            up.world_position_ + up.world_rotation_ * (up.world_scale_ * local_position_);
        world_rotation_ = (up.world_rotation_ * local_rotation_).normalized();
        world_scale_ = up.world_scale_ * local_scale_;
    } else {
        world_position_ = local_position_;
        world_rotation_ = local_rotation_;
        world_scale_ = local_scale_;
    }
    world_valid_ = true;
}

Vec3 Transform::position() const {
    refresh_world();
    return world_position_;
}

Quat Transform::rotation() const {
    refresh_world();
    return world_rotation_;
}

Vec3 Transform::lossy_scale() const {
    refresh_world();
    return world_scale_;
}

void Transform::set_position(Vec3 p) {
    GameObject* parent = owner_.parent();
    set_local_position(parent ? parent->transform().inverse_transform_point(p) : p);
}

void Transform::set_rotation(Quat q) {
    GameObject* parent = owner_.parent();
    // The conjugate is the inverse only for unit quaternions, which is why rotations are
    // normalized when stored.
    set_local_rotation(parent ? parent->transform().rotation().conjugate() * q : q);
}

void Transform::rotate_local(Vec3 axis, float degrees) {
    set_local_rotation(local_rotation_ * Quat::angle_axis(degrees, axis));
}

void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::angle_axis(degrees, axis);
    // Moving first is fine: set_position() leaves the rotation read on the next line unchanged.
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::look_at(Vec3 target, Vec3 world_up) {
    Vec3 d = target - position();
    // A target within a millionth of a unit gives no direction, so the rotation stays.
    if (d.sqr_length() < 1e-12f) return;
    set_rotation(Quat::look_rotation(d, world_up));
}

Vec3 Transform::transform_point(Vec3 local) const {
    return position() + rotation() * (lossy_scale() * local);
}

Vec3 Transform::inverse_transform_point(Vec3 world) const {
    Vec3 s = lossy_scale();
    Vec3 v = rotation().conjugate() * (world - position());
    // An axis scaled to zero cannot be undone; it yields 0 instead of a division by zero.
    auto inv = [](float a) { return a != 0 ? 1 / a : 0; };
    return {v.x * inv(s.x), v.y * inv(s.y), v.z * inv(s.z)};
}

// ---- Component

Transform& Component::transform() const {
    return object_->transform();
}

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The hook already sees the new value, and runs before the scene hears of the change.
    on_enabled_changed();
    if (object_) object_->scene().component_enabled_changed(*this);
}

// ---- GameObject

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Context& GameObject::context() const {
    return scene_->context();
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    // Until the scene is live only the object's own flag is recorded.
    if (!scene_->live()) return;
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::refresh_active(bool parent_active) {
    bool now = parent_active && active_self_;
    // Children depend only on this combined state, so if it is unchanged the subtree is left
    // alone. Activating a child of an inactive parent stops here.
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    scene_->object_activity_changed(*this, now);
    // A hook above may have changed this object's activity again; children follow its
    // state as it is now.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->refresh_active(active_in_hierarchy_);
}

GameObject* GameObject::find(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        // The first child with the name wins, and the search never backtracks to a later namesake.
        // An empty path returns the object itself.
        for (auto* c : at->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

std::string GameObject::path() const {
    // The root's own name is included, whereas find() starts with the names of children.
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void GameObject::destroy() {
    if (destroyed_) return;
    // Only marks the subtree and notifies the scene; nothing is deleted here.
    destroyed_ = true;
    for (auto* c : children_) c->destroy();
    scene_->object_destroy_requested();
}

}  // namespace cb
