/*
 * Holds one scene's objects, passes changes of activity on to their components and runs the
 * frame's passes over behaviours. Objects own their components; the scene's lists by kind hold
 * plain pointers, so entries must leave the lists before an object is freed. The behaviour passes
 * walk running_, sorted by order_, which keep_running fills and purge_running thins out. Until
 * wake or adopt sets live_, activate and component_enabled_changed do nothing. Destroyed objects
 * stay in memory until flush_destroyed has run their last hooks, so pointers to them hold for the
 * rest of the frame.
 */
#include "engine/scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/physics_world.h"
#include "engine/scheduler.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/physics.h"

namespace cb {

Scene::Scene(Context& ctx, std::string name, int build_index)
    : ctx_(&ctx),
      name_(std::move(name)),
      build_index_(build_index),
      scheduler_(std::make_unique<Scheduler>(ctx.time())),
      physics_(std::make_unique<PhysicsWorld>()) {}

Scene::~Scene() {
    // Unloading: hidden first (on_disable), then on_destroy, children before their parents'
    // memory goes. Sequences die before the behaviours they point into.
    for (auto* r : std::vector<GameObject*>(roots_)) r->destroy();
    // Must run while scheduler_ exists, because destroy_now calls end_owner on it.
    flush_destroyed();
    scheduler_.reset();
}

// The scene owns the object through objects_; parent, children and root links are plain pointers.
// The returned reference survives growth of objects_, which moves only the unique_ptrs. No hook
// runs here: wake or activate does that later.
GameObject& Scene::create_object(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(&o);
    else
        roots_.push_back(&o);
    return o;
}

Component& Scene::add_component(GameObject& object, std::unique_ptr<Component> component,
                                std::string type_name) {
    Component& c = *component;
    // If the increment yields 0, as after wrapping round, the counter goes on to 1, so it is never
    // 0 once a component has been added.
    if (++components_added_ == 0) components_added_ = 1;
    c.object_ = &object;
    c.in_active_object_ = object.active_in_hierarchy_;
    c.type_name_ = std::move(type_name);
    object.components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        // Orders start at 1 and only rise within a scene, so sorting by order_ gives the order of
        // adding.
        b->order_ = ++next_order_;
        behaviours_.push_back(b);
        // Has an effect only if the behaviour is active and enabled already; otherwise
        // object_activity_changed or component_enabled_changed lists it later.
        keep_running(*b);
    }
    if (auto* a = dynamic_cast<Animator*>(&c)) animators_.push_back(a);
    if (auto* cam = dynamic_cast<Camera*>(&c)) cameras_.push_back(cam);
    if (auto* src = dynamic_cast<AudioSource*>(&c)) audio_sources_.push_back(src);
    return c;
}

void Scene::wake() {
    // Set before the walk, so that activate and component_enabled_changed already work when an
    // awake hook leads to them.
    live_ = true;
    // A hook may move a root to the kept objects (keep_across_loads in awake): walk a copy.
    const std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) r->refresh_active(true);
}

// Brings an object in line with its parent once the scene is live; a root counts as having an
// active parent. Before that, wake will do it for the whole tree.
void Scene::activate(GameObject& object) {
    if (!live_) return;
    object.refresh_active(object.parent_ ? object.parent_->active_in_hierarchy_ : true);
}

// For "A/B/C" the first root named "A" that is not destroyed is asked for "B/C". Its answer is
// final: a second root named "A" is not tried.
GameObject* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto* r : roots_)
        if (r->name() == first && !r->destroyed())
            return slash == std::string_view::npos ? r : r->find(path.substr(slash + 1));
    return nullptr;
}

void Scene::object_activity_changed(GameObject& object, bool active) {
    // Every component hears first, so a hook below that asks another component of this
    // object gets the object's new state.
    for (auto& c : object.components_) c->in_active_object_ = active;
    // Walks by index, since a hook may add a component to this object and so make the vector
    // reallocate.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (Behaviour* b = c->as_behaviour()) {
            if (active) {
                // awake runs once, at the first activation, even for a disabled behaviour;
                // on_enable needs the enabled flag as well.
                if (!b->awoken_) {
                    b->awoken_ = true;
                    b->awake();
                }
                // Tests the object again because awake may just have hidden it.
                if (b->enabled() && object.active_in_hierarchy_) b->on_enable();
                keep_running(*b);
            } else {
                if (b->enabled() && b->awoken_) b->on_disable();
                scheduler_->end_owner(*b);
                // The entry stays in running_ for now, where each_running skips it;
                // flush_destroyed purges it at the end of the frame.
                running_stale_ = true;
            }
        } else if (auto* col = dynamic_cast<Collider*>(c)) {
            if (active && col->enabled())
                physics_->add(*col);
            else
                physics_->remove(*col);
        } else if (auto* rb = dynamic_cast<RigidBody*>(c)) {
            if (active && rb->enabled())
                physics_->add(*rb);
            else
                physics_->remove(*rb);
        } else if (auto* src = dynamic_cast<AudioSource*>(c)) {
            src->on_object_active(active);
        }
        // Going on would give the remaining components a state that is already out of date.
        if (active != object.active_in_hierarchy_) return;  // a hook changed it again
    }
}

// On an inactive object the flag alone matters: object_activity_changed reads enabled() when the
// object is next shown.
void Scene::component_enabled_changed(Component& c) {
    if (!live_ || !c.object_->active_in_hierarchy_) return;
    if (Behaviour* b = c.as_behaviour()) {
        if (b->enabled())
            keep_running(*b);
        else
            running_stale_ = true;
        // The activation walk has not reached this behaviour yet, for instance when an earlier
        // component's awake enabled it. That walk will call awake and then on_enable, so calling
        // on_enable here would put it first and run it twice.
        if (!b->awoken_) return;
        if (b->enabled())
            b->on_enable();
        else
            b->on_disable();
    } else if (auto* col = dynamic_cast<Collider*>(&c)) {
        if (col->enabled())
            physics_->add(*col);
        else
            physics_->remove(*col);
    } else if (auto* rb = dynamic_cast<RigidBody*>(&c)) {
        if (rb->enabled())
            physics_->add(*rb);
        else
            physics_->remove(*rb);
    }
}

// Argument order suits std::upper_bound, which finds the first behaviour with a greater order: for
// 4 in {1, 4, 7} that is the 7.
bool Scene::order_before(std::uint64_t order, const Behaviour* b) {
    return order < b->order_;
}

// Inserts at the sorted place, so 7 goes between 5 and 9. in_running_ prevents duplicates: a
// behaviour hidden and shown again within a frame still has its old entry and keeps it.
void Scene::keep_running(Behaviour& b) {
    if (b.in_running_ || !b.is_active_and_enabled()) return;
    b.in_running_ = true;
    running_.insert(std::upper_bound(running_.begin(), running_.end(), b.order_, order_before), &b);
    ++running_changes_;
}

template <class Gone>
void Scene::purge_running(Gone&& gone) {
    running_stale_ = false;
    std::erase_if(running_, [&](Behaviour* b) {
        if (!gone(*b) && b->is_active_and_enabled()) return false;
        // Without this reset keep_running would take the behaviour as listed and never add it
        // again.
        b->in_running_ = false;
        return true;
    });
    ++running_changes_;
}

// Calls hook(b) for each behaviour active and enabled when its turn comes, in load order, as
// a walk over every behaviour would: behaviours added during the pass wait for the next one,
// and when a hook changes the list, the pass goes on after the behaviour it just ran.
template <class Hook>
void Scene::each_running(Hook&& hook) {
    // Later additions get orders above this one, and the list is sorted, so the first such entry
    // ends the pass.
    const std::uint64_t last = next_order_;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        Behaviour* b = running_[i];
        if (b->order_ > last) break;
        if (!b->is_active_and_enabled()) continue;
        // Read before the hook, because a hook that moves the object to another scene gives the
        // behaviour a new order_ (see reindex).
        const std::uint64_t at = b->order_;
        const unsigned changes = running_changes_;
        hook(*b);
        if (running_changes_ != changes) {
            // Finds the place by order, not by index. If the behaviour with order 5 in {3, 5, 8}
            // causes 3 to be removed, the list is {5, 8}: next is index 1, i becomes 0, and the
            // loop's increment goes on to 8.
            const auto next = std::upper_bound(running_.begin(), running_.end(), at, order_before);
            i = static_cast<std::size_t>(next - running_.begin()) - 1;  // wraps to -1, then 0
        }
    }
}

void Scene::fixed_step(double dt) {
    each_running([](Behaviour& b) {
        // A fixed step can come before start_and_update in a frame, so start may have to run here;
        // started_ keeps it to one call.
        if (!b.started_) {
            b.started_ = true;
            b.start();
            // start may have disabled the behaviour or hidden its object.
            if (!b.is_active_and_enabled()) return;
        }
        b.fixed_update();
    });
    // Comes after every fixed_update, so the step works with what those hooks set on the bodies.
    physics_->step(dt);
    // Contacts are dispatched after the step, never from inside Bullet, so a handler may
    // hide objects or move bodies freely. That changes the world's list of events: deliver
    // from a copy, kept between steps so that it is not allocated each time.
    contacts_.assign(physics_->events().begin(), physics_->events().end());
    const auto& events = contacts_;
    auto deliver = [](ContactEvent::Kind kind, Collider& self, Collider& other,
                      const ContactEvent& ev, bool flip) {
        auto send = [&](GameObject& target) {
            for (std::size_t i = 0; i < target.components().size(); ++i) {
                Behaviour* b = target.components()[i]->as_behaviour();
                if (!b || !b->is_active_and_enabled()) continue;
                // Checked again before each receiver, since the previous handler may have disabled
                // or hidden either collider; the rest of this target's behaviours then hear
                // nothing.
                if (!self.is_active_and_enabled() || !other.is_active_and_enabled()) return;
                switch (kind) {
                    case ContactEvent::Kind::trigger_enter:
                        b->on_trigger_enter(other);
                        break;
                    case ContactEvent::Kind::trigger_stay:
                        b->on_trigger_stay(other);
                        break;
                    case ContactEvent::Kind::trigger_exit:
                        b->on_trigger_exit(other);
                        break;
                    case ContactEvent::Kind::collision_enter: {
                        Collision col;
                        col.collider = &other;
                        col.point = ev.point;
                        // The event is stored from the side of a. For b the vectors are reversed:
                        // a normal of (0, 1, 0) arrives as (0, -1, 0).
                        col.normal = flip ? -ev.normal : ev.normal;
                        col.relative_velocity = flip ? -ev.relative_velocity : ev.relative_velocity;
                        b->on_collision_enter(col);
                        break;
                    }
                }
            }
        };
        GameObject& own = self.game_object();
        send(own);
        // A collider on a child object also reports to the object holding its body; the comparison
        // avoids telling the same object twice.
        if (RigidBody* body = self.attached_rigidbody(); body && &body->game_object() != &own)
            send(body->game_object());
    };
    for (const auto& ev : events) {
        deliver(ev.kind, *ev.a, *ev.b, ev, false);
        deliver(ev.kind, *ev.b, *ev.a, ev, true);
    }
}

// Two passes, so the starts of the first are done before any update runs.
void Scene::start_and_update() {
    each_running([](Behaviour& b) {
        if (b.started_) return;
        b.started_ = true;
        b.start();
    });
    each_running([](Behaviour& b) {
        // A behaviour added or enabled by a start in the first pass may be unstarted here; it
        // waits for its start in a later frame.
        if (b.started_) b.update();
    });
}

void Scene::advance_animators(double dt) {
    for (auto* a : animators_)
        if (a->is_active_and_enabled()) a->advance(dt);
}

void Scene::run_sequences() {
    scheduler_->run();
}

void Scene::late_update() {
    each_running([](Behaviour& b) {
        if (b.started_) b.late_update();
    });
}

void Scene::application_pause(bool paused) {
    // Does not look at started_, so this hook can reach a behaviour before its start.
    each_running([paused](Behaviour& b) { b.on_application_pause(paused); });
}

void Scene::destroy_now(GameObject& o) {
    // Hooks first, for the whole subtree, while every object still exists.
    if (o.active_in_hierarchy_) {
        o.active_self_ = false;
        o.refresh_active(false);
    }
    // Lists the subtree level by level, parents first: o with children A and B, and C under A,
    // gives o, A, B, C. The index loop allows for the vector growing as it is read.
    std::vector<GameObject*> subtree{&o};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (auto* c : subtree[i]->children_) subtree.push_back(c);
    for (auto* obj : subtree)
        for (auto& c : obj->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // A behaviour that never had awake gets no on_destroy either.
                if (b->awoken_) b->on_destroy();
                // Follows on_destroy, so that sequences started by the hook end too.
                scheduler_->end_owner(*b);
            }
}

void Scene::flush_destroyed() {
    if (!has_destroyed_) {
        // With nothing destroyed, only entries left by hidden or disabled behaviours need to go.
        if (running_stale_) purge_running([](const Behaviour&) { return false; });
        return;
    }
    has_destroyed_ = false;
    // on_destroy may destroy more objects; repeat until a pass finds nothing new.
    std::unordered_set<GameObject*> done;
    bool more = true;
    while (more) {
        more = false;
        // By index, as hooks may create objects and make objects_ grow during the walk.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            GameObject* o = objects_[i].get();
            if (!o->destroyed_ || done.count(o)) continue;
            // The top-most destroyed object handles its subtree.
            if (o->parent_ && o->parent_->destroyed_ && !done.count(o->parent_)) continue;
            destroy_now(*o);
            // Collected afresh after the hooks, which may have added children; those must go
            // together with their parent.
            std::vector<GameObject*> subtree{o};
            for (std::size_t k = 0; k < subtree.size(); ++k)
                for (auto* c : subtree[k]->children_) subtree.push_back(c);
            done.insert(subtree.begin(), subtree.end());
            more = true;
        }
    }
    scheduler_->collect();
    auto is_done = [&](GameObject* o) { return done.count(o) != 0; };
    purge_running([&](const Behaviour& b) { return is_done(&b.game_object()); });
    std::erase_if(roots_, is_done);
    for (auto& o : objects_)
        if (!is_done(o.get())) std::erase_if(o->children_, is_done);
    std::erase_if(behaviours_, [&](Behaviour* b) { return is_done(&b->game_object()); });
    std::erase_if(animators_, [&](Animator* a) { return is_done(&a->game_object()); });
    std::erase_if(cameras_, [&](Camera* cam) { return is_done(&cam->game_object()); });
    std::erase_if(audio_sources_, [&](AudioSource* a) { return is_done(&a->game_object()); });
    // Comes last because it frees the objects and their components, while the filters above still
    // read game_object() from them.
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return is_done(o.get()); });
}

// Runs on the scene being left and moves the whole subtree's entries and ownership to the other
// scene; the objects keep their addresses.
void Scene::reindex(GameObject& root, Scene& to) {
    std::vector<GameObject*> subtree{&root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (auto* c : subtree[i]->children_) subtree.push_back(c);
    for (auto* o : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(),
                               [&](const auto& p) { return p.get() == o; });
        for (auto& c : o->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // The frame's passes walk running_, which knows how to go on after a change;
                // the lists handed out lose the entry at once, so they never hold a hole.
                std::erase(behaviours_, b);
                if (b->in_running_) {
                    std::erase(running_, b);
                    b->in_running_ = false;
                    ++running_changes_;
                }
                // Orders count per scene, so the behaviour joins at the end: if the other scene
                // has reached 4, it gets 5. This must precede keep_running, which sorts by it.
                b->order_ = ++to.next_order_;
                to.behaviours_.push_back(b);
                to.keep_running(*b);
                // Hands the behaviour over to the new scene's scheduler, as this one dies with its
                // scene.
                scheduler_->move_owner(*b, *to.scheduler_);
            }
            if (auto* a = dynamic_cast<Animator*>(c.get())) {
                std::erase(animators_, a);
                to.animators_.push_back(a);
            }
            if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                std::erase(cameras_, cam);
                to.cameras_.push_back(cam);
            }
            if (auto* src = dynamic_cast<AudioSource*>(c.get())) {
                std::erase(audio_sources_, src);
                to.audio_sources_.push_back(src);
            }
            // Only removes; adopt adds colliders and bodies to the new world afterwards.
            if (auto* col = dynamic_cast<Collider*>(c.get())) physics_->remove(*col);
            if (auto* rb = dynamic_cast<RigidBody*>(c.get())) physics_->remove(*rb);
        }
        o->scene_ = &to;
        // Ownership moves first, so the erase below drops just an empty pointer.
        to.objects_.push_back(std::move(*it));
        objects_.erase(it);
    }
}

void Scene::adopt(GameObject& root, Scene& from) {
    // Only roots move: for a child, or an object already here, the call changes nothing.
    if (&from == this || root.parent_) return;
    std::erase(from.roots_, &root);
    from.reindex(root, *this);
    roots_.push_back(&root);
    live_ = true;
    // Bodies and colliders of kept objects join this scene's world.
    std::vector<GameObject*> subtree{&root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (auto* c : subtree[i]->children_) subtree.push_back(c);
    for (auto* o : subtree) {
        // Colliders and bodies of hidden objects stay out of the world until
        // object_activity_changed adds them.
        if (!o->active_in_hierarchy_) continue;
        for (auto& c : o->components_) {
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled())
                physics_->add(*col);
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->enabled())
                physics_->add(*rb);
        }
    }
}

}  // namespace cb
