// The Bullet world of one scene (physics_world.h says what becomes what).
//
// Index:
//   1. constants, conversions, Bullet helpers
//   2. the entries behind colliders and bodies
//   3. Impl: building and releasing Bullet objects (flush)
//   4. Impl: the step (sync in, step, write back, contacts)
//   5. PhysicsWorld
//
// A change from the scene reaches Bullet in one of two ways. Removals happen at once, so that
// Bullet never points into a collider that may be destroyed at the end of the frame. Builds
// wait for flush(), which runs before the next step (and before a velocity is read or set),
// so the order in which an object's components join (its collider before its body, say) does
// not matter. Everything that walks entries goes in id order, never in address order: the
// same scene stepped twice gives the same results.
#include "engine/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/physics.h"
#include "platform/time.h"

namespace cb {

// ---- 1. constants, conversions, Bullet helpers

namespace {

using Id = std::uint64_t;

// Shapes this close count as touching, like a contact offset. Bullet keeps manifold points a
// little beyond contact; a pair whose bounds merely overlap has none within it.
constexpr btScalar kTouchDistance = 0.01f;
constexpr btScalar kMinHalfExtent = 0.001f;
constexpr btScalar kBoxMargin = 0.04f;
constexpr float kAngularDrag = 0.05f;
constexpr float kMinMass = 0.001f;
constexpr btScalar kGravity = -9.81f;
// User index of the Bullet objects made here; their user pointer is then an Owner.
constexpr int kOwnedTag = 0x43427731;

namespace group = physics_group;
constexpr int kAll = btBroadphaseProxy::AllFilter;
constexpr int kStaticSolidMask = group::dynamic | group::body_trigger;
constexpr int kKinematicMask = group::dynamic | group::static_trigger | group::body_trigger;
constexpr int kStaticTriggerMask = group::dynamic | group::kinematic | group::body_trigger;
constexpr int kDynamicMask = kAll;
constexpr int kBodyTriggerMask = kAll;

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

btTransform object_pose(const Transform& t) {
    return btTransform(bt(t.rotation()), bt(t.position()));
}

btTransform collider_pose(const Collider& c) {
    const Transform& t = c.transform();
    return btTransform(bt(t.rotation()), bt(t.transform_point(c.center())));
}

btVector3 half_extents(const Collider& c) {
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    Vec3 s = (box ? box->size() : Vec3{1, 1, 1}) * c.transform().lossy_scale();
    auto half = [](float v) { return std::max(btScalar(std::fabs(v) * 0.5f), kMinHalfExtent); };
    return {half(s.x), half(s.y), half(s.z)};
}

std::unique_ptr<btBoxShape> make_box(const btVector3& half) {
    auto box = std::make_unique<btBoxShape>(half);
    // The margin lies inside the box; thin boxes (a flat trigger) need a thinner one.
    const btScalar smallest = std::min({half.x(), half.y(), half.z()});
    box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
    return box;
}

bool same_pose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() <= btScalar(1e-10) &&
           std::fabs(a.getRotation().dot(b.getRotation())) >= btScalar(1 - 1e-6);
}

// Bullet damps by (1 - d)^dt per step; designers' drag takes drag x dt of the velocity away.
float bullet_damping(float drag) {
    if (drag <= 0) return 0;
    const double dt = Time::fixed_delta();
    const double keep = std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt);
    return static_cast<float>(std::clamp(1.0 - keep, 0.0, 1.0));
}

struct WakeBodies final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate();
        return true;
    }
};

// ---- 2. the entries behind colliders and bodies

struct ColliderEntry;
struct BodyEntry;

struct Owner {
    ColliderEntry* collider = nullptr;  // a static or trigger object of one collider
    BodyEntry* body = nullptr;          // a body's compound: the child index names the part
    const void* key = nullptr;          // objects with the same key never pair up
};

enum class Role {
    none,      // not built yet, or a solid part of a body that a package's object stands for
    fixed,     // a static object of its own
    part,      // a child shape of its body's compound
    ghost,     // a trigger object that follows its body
    external,  // a package's object stands for it
};

struct ColliderEntry {
    Collider* collider = nullptr;
    Id id = 0;
    Role role = Role::none;
    bool pending = false;
    bool trigger = false;  // the flag as built
    BodyEntry* body = nullptr;
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Owner owner;
    btTransform local = btTransform::getIdentity();  // part or ghost: pose in the body's frame
    btVector3 half{0, 0, 0};
    Vec3 scale{1, 1, 1};   // lossy scale the shape was made for
    unsigned version = 0;  // transform version last synced
    unsigned chain = 0;    // part or ghost: chain_version when last placed in the body
};

struct BodyEntry {
    RigidBody* rigidbody = nullptr;
    Id id = 0;
    bool pending = false;
    bool mass_dirty = false;
    bool kinematic = false;       // the mode as applied to Bullet
    float mass = 1;               // a package body's mass, kept while it is kinematic
    btVector3 inertia{0, 0, 0};   // ... and its inertia, which the package may have tuned
    int activation = ACTIVE_TAG;  // ... and its sleeping rule as the package made it
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> own;
    btRigidBody* body = nullptr;  // own, or the package's
    Owner owner;
    std::vector<ColliderEntry*> parts;
    std::vector<ColliderEntry*> ghosts;
    unsigned version = 0;
    // Velocity going into the step: contacts report how bodies met, not how the solver left them.
    btVector3 linear_in{0, 0, 0};
    btVector3 angular_in{0, 0, 0};
};

struct Touch {
    Id a = 0, b = 0;
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool trigger = false;
    Vec3 point, normal, relative_velocity;
    bool same_pair(const Touch& o) const { return a == o.a && b == o.b; }
    bool operator<(const Touch& o) const { return std::tie(a, b) < std::tie(o.a, o.b); }
};

const void* pair_key(const btBroadphaseProxy* p) {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o->getUserIndex() == kOwnedTag) return static_cast<const Owner*>(o->getUserPointer())->key;
    return o;
}

// Groups and masks decide which kinds meet; a body never meets its own trigger objects.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        return pair_key(p0) != pair_key(p1);
    }
};

}  // namespace

// ---- 3. Impl: building and releasing Bullet objects

struct PhysicsWorld::Impl {
    PairFilter filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::map<Id, std::unique_ptr<BodyEntry>> bodies;
    std::vector<BodyEntry*> body_list;  // bodies in id order, for the step
    bool bodies_dirty = false;
    std::unordered_map<const RigidBody*, BodyEntry*> body_of;
    std::map<Id, std::unique_ptr<ColliderEntry>> colliders;
    std::unordered_map<const Collider*, ColliderEntry*> collider_of;
    std::vector<std::pair<btCollisionObject*, Collider*>> external;
    std::vector<Id> pending_bodies;
    std::vector<Id> pending_colliders;
    std::vector<ColliderEntry*> fixed;  // static colliders in id order
    bool fixed_dirty = false;
    bool fixed_recheck = true;
    unsigned fixed_seen = 0;
    Id next_id = 1;

    std::vector<Touch> touching;  // pairs touching after the last step, sorted
    std::vector<Touch> now;
    std::vector<ContactEvent> events;
    std::vector<ContactEvent> enters;
    std::vector<ContactEvent> stays;

    Impl() {
        world.setGravity({0, kGravity, 0});
        // Statics sleep and are re-bounded only when they move (sync_fixed).
        world.setForceUpdateAllAabbs(false);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        for (auto& [id, e] : colliders)
            if (e->object) world.removeCollisionObject(e->object.get());
        for (auto& [id, b] : bodies)
            if (b->own) world.removeRigidBody(b->own.get());
    }

    ColliderEntry* find(const Collider* c) const {
        auto it = collider_of.find(c);
        return it == collider_of.end() ? nullptr : it->second;
    }
    BodyEntry* find(const RigidBody* b) const {
        if (!b) return nullptr;
        auto it = body_of.find(b);
        return it == body_of.end() ? nullptr : it->second;
    }

    void mark_pending(ColliderEntry& e) {
        if (e.pending) return;
        e.pending = true;
        pending_colliders.push_back(e.id);
    }
    void mark_pending(BodyEntry& b) {
        if (b.pending) return;
        b.pending = true;
        pending_bodies.push_back(b.id);
    }

    bool is_external_target(const Collider& c) const {
        return std::any_of(external.begin(), external.end(),
                           [&](const auto& x) { return x.second == &c; });
    }

    // The package's rigid body standing for one of b's colliders, if any.
    btRigidBody* external_body(const BodyEntry& b) const {
        for (auto& [object, c] : external)
            if (find(c) && c->attached_rigidbody() == b.rigidbody)
                if (auto* r = btRigidBody::upcast(object)) return r;
        return nullptr;
    }

    // Colliders in the world that belong to b (on its object and below) are built again.
    void requeue_members(const BodyEntry& b) {
        std::vector<GameObject*> stack{&b.rigidbody->game_object()};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (auto& comp : o->components())
                if (auto* c = dynamic_cast<Collider*>(comp.get()))
                    if (ColliderEntry* e = find(c); e && c->attached_rigidbody() == b.rigidbody)
                        mark_pending(*e);
            for (auto* child : o->children()) stack.push_back(child);
        }
    }

    void wake_around(const btCollisionObject& o) {
        if (const btBroadphaseProxy* h = o.getBroadphaseHandle()) {
            WakeBodies wake;
            broadphase.aabbTest(h->m_aabbMin, h->m_aabbMax, wake);
        }
    }

    void flush() {
        if (!pending_bodies.empty()) {
            std::vector<Id> ids;
            ids.swap(pending_bodies);
            std::sort(ids.begin(), ids.end());
            for (Id id : ids)
                if (auto it = bodies.find(id); it != bodies.end()) {
                    it->second->pending = false;
                    resolve(*it->second);
                }
        }
        while (!pending_colliders.empty()) {
            std::vector<Id> ids;
            ids.swap(pending_colliders);
            std::sort(ids.begin(), ids.end());
            for (Id id : ids)
                if (auto it = colliders.find(id); it != colliders.end()) {
                    it->second->pending = false;
                    resolve(*it->second);
                }
        }
        if (bodies_dirty) {
            bodies_dirty = false;
            body_list.clear();
            for (auto& [id, b] : bodies) body_list.push_back(b.get());
        }
        for (BodyEntry* b : body_list)
            if (b->mass_dirty) update_mass(*b);
        if (fixed_dirty) {
            fixed_dirty = false;
            fixed.clear();
            for (auto& [id, e] : colliders)
                if (e->role == Role::fixed) fixed.push_back(e.get());
            fixed_recheck = true;
        }
    }

    // -- bodies

    void resolve(BodyEntry& b) {
        if (btRigidBody* ext = external_body(b)) {
            if (b.body != ext) {
                drop_body(b);
                b.body = ext;
                b.owner = {nullptr, nullptr, ext};
                b.mass = ext->getInvMass() > 0 ? 1 / ext->getInvMass()
                                               : std::max(b.rigidbody->mass(), kMinMass);
                b.kinematic = ext->isKinematicObject();
                b.activation = ext->getActivationState();
                b.version = b.rigidbody->transform().version();
                requeue_members(b);
            }
            if (b.kinematic != b.rigidbody->is_kinematic()) switch_external(b);
            return;
        }
        if (!b.own) {
            drop_body(b);
            create_body(b);
            requeue_members(b);
            return;
        }
        if (b.kinematic != b.rigidbody->is_kinematic()) {
            // The same Bullet body changes mode: it keeps its parts, triggers and contacts.
            world.removeRigidBody(b.own.get());
            b.kinematic = b.rigidbody->is_kinematic();
            configure(b);
            add_to_world(b);
        }
    }

    void create_body(BodyEntry& b) {
        const Transform& t = b.rigidbody->transform();
        b.compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo info(std::max(b.rigidbody->mass(), kMinMass),
                                                      nullptr, b.compound.get());
        info.m_startWorldTransform = object_pose(t);
        b.own = std::make_unique<btRigidBody>(info);
        b.body = b.own.get();
        b.owner = {nullptr, &b, b.own.get()};
        b.own->setUserPointer(&b.owner);
        b.own->setUserIndex(kOwnedTag);
        b.kinematic = b.rigidbody->is_kinematic();
        b.version = t.version();
        configure(b);
        add_to_world(b);
    }

    // Mass, flags, gravity and damping of an own body for its mode; the body is out of the world.
    void configure(BodyEntry& b) {
        btRigidBody& r = *b.own;
        const RigidBody& rb = *b.rigidbody;
        r.setLinearVelocity({0, 0, 0});
        r.setAngularVelocity({0, 0, 0});
        r.setInterpolationWorldTransform(r.getWorldTransform());
        if (b.kinematic) {
            r.setMassProps(0, {0, 0, 0});
            r.setCollisionFlags((r.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
            r.forceActivationState(DISABLE_DEACTIVATION);
            return;
        }
        const float mass = std::max(rb.mass(), kMinMass);
        r.setMassProps(mass, inertia(b, mass));
        r.setCollisionFlags(r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                      btCollisionObject::CF_KINEMATIC_OBJECT));
        r.updateInertiaTensor();
        if (rb.use_gravity()) {
            r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(world.getGravity());
        } else {
            r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity({0, 0, 0});
        }
        r.setDamping(bullet_damping(rb.drag()), bullet_damping(kAngularDrag));
        r.forceActivationState(ACTIVE_TAG);
        r.setDeactivationTime(0);
    }

    void add_to_world(BodyEntry& b) {
        if (b.kinematic)
            world.addRigidBody(b.own.get(), group::kinematic, kKinematicMask);
        else
            world.addRigidBody(b.own.get(), group::dynamic, kDynamicMask);
    }

    // A package's body switches mode in place; it stays in the world with its own filter.
    void switch_external(BodyEntry& b) {
        btRigidBody& r = *b.body;
        b.kinematic = b.rigidbody->is_kinematic();
        r.setLinearVelocity({0, 0, 0});
        r.setAngularVelocity({0, 0, 0});
        r.setInterpolationWorldTransform(r.getWorldTransform());
        if (b.kinematic) {
            if (r.getInvMass() > 0) {
                b.mass = 1 / r.getInvMass();
                const btVector3 inv = r.getInvInertiaDiagLocal();
                b.inertia = {inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                             inv.z() > 0 ? 1 / inv.z() : 0};
            }
            r.setMassProps(0, {0, 0, 0});
            r.setCollisionFlags((r.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
            r.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            btVector3 inertia = b.inertia;
            if (inertia.isZero()) r.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            r.setMassProps(b.mass, inertia);
            r.setCollisionFlags(r.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                          btCollisionObject::CF_KINEMATIC_OBJECT));
            r.updateInertiaTensor();
            // The package's own rule comes back: a body it keeps awake stays awake.
            r.forceActivationState(b.activation == DISABLE_DEACTIVATION ? DISABLE_DEACTIVATION
                                                                        : ACTIVE_TAG);
            r.setDeactivationTime(0);
        }
    }

    // Takes b's Bullet body away (an own one is deleted); its colliders lose their objects.
    void drop_body(BodyEntry& b) {
        for (ColliderEntry* e : std::vector<ColliderEntry*>(b.parts)) release(*e);
        for (ColliderEntry* e : std::vector<ColliderEntry*>(b.ghosts)) release(*e);
        if (b.own) {
            wake_around(*b.own);
            world.removeRigidBody(b.own.get());
            b.own.reset();
            b.compound.reset();
        }
        b.body = nullptr;
        b.owner = {};
    }

    void update_mass(BodyEntry& b) {
        b.mass_dirty = false;
        if (!b.own) return;
        b.compound->recalculateLocalAabb();
        use_shape(b, wanted_shape(b));
        if (!b.kinematic) {
            const float mass = std::max(b.rigidbody->mass(), kMinMass);
            b.own->setMassProps(mass, inertia(b, mass));
            b.own->updateInertiaTensor();
        }
        b.own->activate(true);
        if (b.own->getBroadphaseHandle()) world.updateSingleAabb(b.own.get());
    }

    static btVector3 inertia(const BodyEntry& b, float mass) {
        btVector3 i(0, 0, 0);
        const btCollisionShape* shape = b.own->getCollisionShape();
        if (shape != b.compound.get() || b.compound->getNumChildShapes() > 0)
            shape->calculateLocalInertia(mass, i);
        return i;
    }

    // A body of one box at its origin (most of them) uses the box itself: Bullet's box
    // contacts are cheaper than a compound's. Otherwise the compound of all its parts.
    static btCollisionShape* wanted_shape(const BodyEntry& b) {
        if (b.parts.size() == 1 && b.parts[0]->local == btTransform::getIdentity())
            return b.parts[0]->shape.get();
        return b.compound.get();
    }

    // Bullet wants a body out of the world while its shape changes.
    void use_shape(BodyEntry& b, btCollisionShape* shape) {
        if (b.own->getCollisionShape() == shape) return;
        const bool in_world = b.own->getBroadphaseHandle() != nullptr;
        if (in_world) world.removeRigidBody(b.own.get());
        b.own->setCollisionShape(shape);
        if (in_world) add_to_world(b);
    }

    // Called before a part's box is deleted or replaced.
    void stop_using(BodyEntry& b, const btCollisionShape* part) {
        if (b.own && b.own->getCollisionShape() == part) use_shape(b, b.compound.get());
    }

    // -- colliders

    BodyEntry* body_for(const Collider& c) const {
        BodyEntry* b = find(c.attached_rigidbody());
        return b && b->body && !b->pending ? b : nullptr;
    }

    void resolve(ColliderEntry& e) {
        release(e);
        const Collider& c = *e.collider;
        e.trigger = c.is_trigger();
        e.version = c.transform().version();
        e.scale = c.transform().lossy_scale();
        if (is_external_target(c)) {
            e.role = Role::external;
            return;
        }
        BodyEntry* b = body_for(c);
        if (!b)
            make_fixed(e);
        else if (e.trigger)
            make_ghost(e, *b);
        else if (b->own)
            make_part(e, *b);
        // else: the package's body is the solid shape of its object
    }

    static btTransform local_pose(const Collider& c, const BodyEntry& b) {
        if (&c.game_object() == &b.rigidbody->game_object())
            return btTransform(btQuaternion::getIdentity(),
                               bt(c.center() * c.transform().lossy_scale()));
        return object_pose(b.rigidbody->transform()).inverseTimes(collider_pose(c));
    }

    void make_fixed(ColliderEntry& e) {
        const Collider& c = *e.collider;
        e.half = half_extents(c);
        e.shape = make_box(e.half);
        e.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *e.object;
        o.setCollisionShape(e.shape.get());
        o.setWorldTransform(collider_pose(c));
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        e.owner = {&e, nullptr, &o};
        o.setUserPointer(&e.owner);
        o.setUserIndex(kOwnedTag);
        o.setActivationState(ISLAND_SLEEPING);
        add_fixed(e);
        wake_around(o);
        e.role = Role::fixed;
        e.collider->transform().watch_moves(+1);
        fixed_dirty = true;
    }

    void add_fixed(ColliderEntry& e) {
        if (e.trigger)
            world.addCollisionObject(e.object.get(), group::static_trigger, kStaticTriggerMask);
        else
            world.addCollisionObject(e.object.get(), group::static_solid, kStaticSolidMask);
    }

    void make_ghost(ColliderEntry& e, BodyEntry& b) {
        const Collider& c = *e.collider;
        e.half = half_extents(c);
        e.shape = make_box(e.half);
        e.local = local_pose(c, b);
        note_place_in_body(e, b);
        e.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *e.object;
        o.setCollisionShape(e.shape.get());
        o.setWorldTransform(b.body->getWorldTransform() * e.local);
        o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
        e.owner = {&e, nullptr, b.owner.key};
        o.setUserPointer(&e.owner);
        o.setUserIndex(kOwnedTag);
        o.forceActivationState(DISABLE_DEACTIVATION);
        world.addCollisionObject(&o, group::body_trigger, kBodyTriggerMask);
        e.role = Role::ghost;
        e.body = &b;
        b.ghosts.push_back(&e);
    }

    void make_part(ColliderEntry& e, BodyEntry& b) {
        const Collider& c = *e.collider;
        e.half = half_extents(c);
        e.shape = make_box(e.half);
        e.shape->setUserPointer(&e);
        e.local = local_pose(c, b);
        note_place_in_body(e, b);
        b.compound->addChildShape(e.local, e.shape.get());
        e.role = Role::part;
        e.body = &b;
        b.parts.push_back(&e);
        b.mass_dirty = true;
    }

    void release(ColliderEntry& e) {
        switch (e.role) {
            case Role::fixed:
                wake_around(*e.object);
                world.removeCollisionObject(e.object.get());
                e.collider->transform().watch_moves(-1);
                fixed_dirty = true;
                break;
            case Role::ghost:
                world.removeCollisionObject(e.object.get());
                std::erase(e.body->ghosts, &e);
                break;
            case Role::part:
                stop_using(*e.body, e.shape.get());
                e.body->compound->removeChildShape(e.shape.get());
                std::erase(e.body->parts, &e);
                e.body->mass_dirty = true;
                e.body->own->activate(true);
                break;
            case Role::none:
            case Role::external:
                break;
        }
        e.object.reset();
        e.shape.reset();
        e.role = Role::none;
        e.body = nullptr;
    }

    // The collider leaves: its pairs are forgotten without exit events.
    void forget(const ColliderEntry& e) {
        std::erase_if(touching, [&](const Touch& t) { return t.a == e.id || t.b == e.id; });
        std::erase_if(events, [&](const ContactEvent& ev) {
            return ev.a == e.collider || ev.b == e.collider;
        });
    }

    // ---- 4. Impl: the step

    // Static colliders are many and rarely move: they are looked at only after a transform
    // carrying one moved, or when the list changed.
    void sync_fixed(unsigned fixed_moves) {
        if (fixed_moves == fixed_seen && !fixed_recheck) return;
        fixed_seen = fixed_moves;
        fixed_recheck = false;
        for (ColliderEntry* e : fixed) {
            const unsigned v = e->collider->transform().version();
            if (v == e->version) continue;
            e->version = v;
            move_fixed(*e);
        }
    }

    // Bodies, their parts and their triggers go where their transforms say.
    void sync_bodies() {
        for (BodyEntry* bp : body_list) {
            BodyEntry& b = *bp;
            if (!b.body) continue;
            const Transform& t = b.rigidbody->transform();
            if (t.version() != b.version) {
                b.version = t.version();
                place(b, object_pose(t));
            }
            for (ColliderEntry* p : b.parts)
                if (moved_in_body(*p, b)) move_part(*p, b);
            if (b.mass_dirty) update_mass(b);
            for (ColliderEntry* g : b.ghosts) {
                if (moved_in_body(*g, b)) reshape_ghost(*g, b);
                g->object->setWorldTransform(b.body->getWorldTransform() * g->local);
            }
            b.linear_in = b.body->getLinearVelocity();
            b.angular_in = b.body->getAngularVelocity();
        }
    }

    // A kinematic body goes where its transform is (Bullet derives its velocity from the move,
    // so it pushes); a dynamic one moved by code jumps there.
    void place(BodyEntry& b, const btTransform& pose) {
        btRigidBody& r = *b.body;
        if (!b.kinematic) {
            wake_around(r);
            r.setInterpolationWorldTransform(pose);
            r.activate(true);
        }
        r.setWorldTransform(pose);
        if (btMotionState* ms = r.getMotionState()) ms->setWorldTransform(pose);
    }

    void move_fixed(ColliderEntry& e) {
        const Collider& c = *e.collider;
        btCollisionObject& o = *e.object;
        const btVector3 half = half_extents(c);
        wake_around(o);
        if (half != e.half) {
            world.removeCollisionObject(&o);
            e.half = half;
            e.shape = make_box(half);
            o.setCollisionShape(e.shape.get());
            o.setWorldTransform(collider_pose(c));
            add_fixed(e);
        } else {
            o.setWorldTransform(collider_pose(c));
            world.updateSingleAabb(&o);
        }
        wake_around(o);
    }

    // Whether a part's or trigger's pose or size in its body may have changed. However the
    // body moves, that happens only when a transform between the collider and the body changed
    // its own values (chain_version), or a scale on the way changed the collider's.
    static bool moved_in_body(ColliderEntry& e, const BodyEntry& b) {
        const Transform& t = e.collider->transform();
        const unsigned v = t.version();
        if (v == e.version) return false;
        if (chain_version(*e.collider, b) == e.chain && t.lossy_scale() == e.scale) {
            e.version = v;
            return false;
        }
        return true;
    }

    // Sum of the local versions of the collider's object and its parents below the body's
    // object: it grows whenever one of them is changed.
    static unsigned chain_version(const Collider& c, const BodyEntry& b) {
        const GameObject* top = &b.rigidbody->game_object();
        unsigned sum = 0;
        for (const GameObject* o = &c.game_object(); o && o != top; o = o->parent())
            sum += o->transform().local_version();
        return sum;
    }

    static void note_place_in_body(ColliderEntry& e, const BodyEntry& b) {
        const Transform& t = e.collider->transform();
        e.version = t.version();
        e.scale = t.lossy_scale();
        e.chain = chain_version(*e.collider, b);
    }

    void move_part(ColliderEntry& p, BodyEntry& b) {
        const Collider& c = *p.collider;
        note_place_in_body(p, b);
        const btVector3 half = half_extents(c);
        const btTransform local = local_pose(c, b);
        if (half != p.half) {
            stop_using(b, p.shape.get());
            b.compound->removeChildShape(p.shape.get());
            p.half = half;
            p.shape = make_box(half);
            p.shape->setUserPointer(&p);
            p.local = local;
            b.compound->addChildShape(local, p.shape.get());
            b.mass_dirty = true;
        } else if (!same_pose(local, p.local)) {
            p.local = local;
            for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
                if (b.compound->getChildShape(i) == p.shape.get())
                    b.compound->updateChildTransform(i, local, true);
            b.mass_dirty = true;
        }
    }

    void reshape_ghost(ColliderEntry& g, BodyEntry& b) {
        const Collider& c = *g.collider;
        note_place_in_body(g, b);
        g.local = local_pose(c, b);
        const btVector3 half = half_extents(c);
        if (half == g.half) return;
        world.removeCollisionObject(g.object.get());
        g.half = half;
        g.shape = make_box(half);
        g.object->setCollisionShape(g.shape.get());
        world.addCollisionObject(g.object.get(), group::body_trigger, kBodyTriggerMask);
    }

    void write_back() {
        for (BodyEntry* bp : body_list) {
            BodyEntry& b = *bp;
            if (!b.body || b.kinematic || !b.body->isActive()) continue;
            Transform& t = b.rigidbody->transform();
            const btTransform& w = b.body->getWorldTransform();
            t.set_position(vec(w.getOrigin()));
            t.set_rotation(quat(w.getRotation()));
            // Moving the body moved its parts' transforms too; that is not a change by code.
            b.version = t.version();
            for (ColliderEntry* p : b.parts) p->version = p->collider->transform().version();
            for (ColliderEntry* g : b.ghosts) g->version = g->collider->transform().version();
        }
    }

    ColliderEntry* resolve_contact(const btCollisionObject* o, int index) const {
        for (auto& [object, c] : external)
            if (object == o) return find(c);
        if (o->getUserIndex() != kOwnedTag) return nullptr;
        const auto* owner = static_cast<const Owner*>(o->getUserPointer());
        if (owner->collider) return owner->collider;
        if (!owner->body || !owner->body->own) return nullptr;
        const BodyEntry& b = *owner->body;
        if (b.own->getCollisionShape() != b.compound.get())
            return b.parts.empty() ? nullptr : b.parts.front();
        const btCompoundShape& cs = *b.compound;
        if (index < 0 || index >= cs.getNumChildShapes()) return nullptr;
        return static_cast<ColliderEntry*>(cs.getChildShape(index)->getUserPointer());
    }

    const BodyEntry* body_entry_of(const btCollisionObject* o) const {
        if (o->getUserIndex() == kOwnedTag) {
            const auto* owner = static_cast<const Owner*>(o->getUserPointer());
            if (owner->body) return owner->body;
            if (owner->collider) return owner->collider->body;  // a body's trigger, or none
            return nullptr;
        }
        for (const BodyEntry* b : body_list)
            if (b->body == o) return b;
        return nullptr;
    }

    // A kinematic body's velocity is the one Bullet derived from this step's move; a dynamic
    // body's is the one it came into the step with.
    btVector3 velocity_at(const btCollisionObject* o, const btVector3& p) const {
        if (const BodyEntry* b = body_entry_of(o); b && b->body) {
            const btVector3 r = p - b->body->getCenterOfMassPosition();
            if (b->kinematic) return b->body->getVelocityInLocalPoint(r);
            return b->linear_in + b->angular_in.cross(r);
        }
        if (const btRigidBody* r = btRigidBody::upcast(o))
            return r->getVelocityInLocalPoint(p - r->getCenterOfMassPosition());
        return {0, 0, 0};
    }

    // This step's touching pairs, one entry per pair at its deepest point, sorted by ids.
    void gather_touches() {
        now.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int k = m->getNumContacts();
            int best = -1;
            btScalar depth = kTouchDistance;
            for (int j = 0; j < k; ++j)
                if (m->getContactPoint(j).getDistance() <= depth) {
                    depth = m->getContactPoint(j).getDistance();
                    best = j;
                }
            if (best < 0) continue;
            // Bullet keeps a manifold's last points until the broadphase drops the pair, which
            // it does a few pairs a step; an object moved away by code must still leave now.
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            if (o0->getBroadphaseHandle() && o1->getBroadphaseHandle() &&
                !TestAabbAgainstAabb2(
                    o0->getBroadphaseHandle()->m_aabbMin, o0->getBroadphaseHandle()->m_aabbMax,
                    o1->getBroadphaseHandle()->m_aabbMin, o1->getBroadphaseHandle()->m_aabbMax))
                continue;
            const btManifoldPoint& pt = m->getContactPoint(best);
            ColliderEntry* ea = resolve_contact(m->getBody0(), pt.m_index0);
            ColliderEntry* eb = resolve_contact(m->getBody1(), pt.m_index1);
            if (!ea || !eb || ea == eb) continue;
            const btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            btVector3 normal = pt.m_normalWorldOnB;
            btVector3 rv = velocity_at(m->getBody0(), p) - velocity_at(m->getBody1(), p);
            if (ea->id > eb->id) {
                std::swap(ea, eb);
                normal = -normal;
                rv = -rv;
            }
            Touch t;
            t.a = ea->id;
            t.b = eb->id;
            t.ca = ea->collider;
            t.cb = eb->collider;
            t.trigger =
                !m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse();
            t.point = vec(p);
            t.normal = vec(normal);
            t.relative_velocity = vec(rv);
            now.push_back(t);
        }
        std::stable_sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end(),
                              [](const Touch& x, const Touch& y) { return x.same_pair(y); }),
                  now.end());
    }

    // The pairs of this step against those of the last: exits, then enters, then stays.
    void diff_touches() {
        enters.clear();
        stays.clear();
        auto event = [](ContactEvent::Kind kind, const Touch& t) {
            return ContactEvent{kind, t.ca, t.cb, t.point, t.normal, t.relative_velocity};
        };
        auto begin = [&](const Touch& t) {
            enters.push_back(event(
                t.trigger ? ContactEvent::Kind::trigger_enter : ContactEvent::Kind::collision_enter,
                t));
        };
        auto end = [&](const Touch& t) {
            if (t.trigger) events.push_back(event(ContactEvent::Kind::trigger_exit, t));
        };
        std::size_t i = 0, j = 0;
        while (i < touching.size() || j < now.size()) {
            if (j == now.size() || (i < touching.size() && touching[i] < now[j])) {
                end(touching[i++]);
            } else if (i == touching.size() || now[j] < touching[i]) {
                begin(now[j++]);
            } else {
                if (touching[i].trigger != now[j].trigger) {
                    end(touching[i]);
                    begin(now[j]);
                } else if (now[j].trigger) {
                    stays.push_back(event(ContactEvent::Kind::trigger_stay, now[j]));
                }
                ++i;
                ++j;
            }
        }
        events.insert(events.end(), enters.begin(), enters.end());
        events.insert(events.end(), stays.begin(), stays.end());
        touching.swap(now);
    }

    void step(double dt, unsigned fixed_moves) {
        events.clear();
        flush();
        // An empty world (the scene of kept objects, a menu) has nothing to step.
        if (world.getNumCollisionObjects() == 0 && world.getNumConstraints() == 0) return;
        sync_fixed(fixed_moves);
        sync_bodies();
        // maxSubSteps 0: exactly one internal step of dt, no interpolation.
        world.stepSimulation(static_cast<btScalar>(dt), 0);
        write_back();
        gather_touches();
        diff_touches();
    }
};

// ---- 5. PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::add(Collider& c) {
    Impl& m = *impl_;
    if (m.find(&c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->id = m.next_id++;
    ColliderEntry& ref = *e;
    m.collider_of[&c] = e.get();
    m.colliders.emplace(ref.id, std::move(e));
    m.mark_pending(ref);
    if (m.is_external_target(c))
        if (BodyEntry* b = m.find(c.attached_rigidbody())) m.mark_pending(*b);
}

void PhysicsWorld::remove(Collider& c) {
    Impl& m = *impl_;
    ColliderEntry* e = m.find(&c);
    if (!e) return;
    m.release(*e);
    m.forget(*e);
    const Id id = e->id;
    m.collider_of.erase(&c);
    m.colliders.erase(id);
    if (m.is_external_target(c))
        if (BodyEntry* b = m.find(c.attached_rigidbody())) m.mark_pending(*b);
}

void PhysicsWorld::add(RigidBody& rb) {
    Impl& m = *impl_;
    if (m.find(&rb)) return;
    auto b = std::make_unique<BodyEntry>();
    b->rigidbody = &rb;
    b->id = m.next_id++;
    BodyEntry& ref = *b;
    m.body_of[&rb] = b.get();
    m.bodies.emplace(ref.id, std::move(b));
    m.bodies_dirty = true;
    m.mark_pending(ref);
    // Colliders already in the world below it (static until now) become its parts.
    m.requeue_members(ref);
}

void PhysicsWorld::remove(RigidBody& rb) {
    Impl& m = *impl_;
    BodyEntry* b = m.find(&rb);
    if (!b) return;
    m.drop_body(*b);
    m.requeue_members(*b);
    const Id id = b->id;
    std::erase(m.body_list, b);
    m.body_of.erase(&rb);
    m.bodies.erase(id);
}

void PhysicsWorld::refresh(Collider& c) {
    Impl& m = *impl_;
    ColliderEntry* e = m.find(&c);
    if (!e) return;
    if (e->trigger != c.is_trigger()) m.forget(*e);
    m.mark_pending(*e);
}

void PhysicsWorld::refresh(RigidBody& rb) {
    if (BodyEntry* b = impl_->find(&rb)) impl_->mark_pending(*b);
}

void PhysicsWorld::attach_external(btCollisionObject& object, Collider& as) {
    Impl& m = *impl_;
    for (auto& [o, c] : m.external)
        if (o == &object) {
            if (c == &as) return;
            detach_external(object);
            break;
        }
    m.external.emplace_back(&object, &as);
    if (ColliderEntry* e = m.find(&as)) {
        m.mark_pending(*e);
        if (BodyEntry* b = m.find(as.attached_rigidbody())) m.mark_pending(*b);
    }
}

void PhysicsWorld::detach_external(btCollisionObject& object) {
    Impl& m = *impl_;
    auto it = std::find_if(m.external.begin(), m.external.end(),
                           [&](const auto& x) { return x.first == &object; });
    if (it == m.external.end()) return;
    Collider* as = it->second;
    m.external.erase(it);
    // Only a collider still in the world is alive for sure.
    if (ColliderEntry* e = m.find(as)) {
        m.mark_pending(*e);
        if (BodyEntry* b = m.find(as->attached_rigidbody())) {
            if (b->body == btRigidBody::upcast(&object)) m.drop_body(*b);
            m.mark_pending(*b);
        }
    }
}

void PhysicsWorld::step(double dt) {
    impl_->step(dt, fixed_moves_);
}

const std::vector<ContactEvent>& PhysicsWorld::events() const {
    return impl_->events;
}

Vec3 PhysicsWorld::velocity(const RigidBody& rb) const {
    impl_->flush();
    BodyEntry* b = impl_->find(&rb);
    return b && b->body ? vec(b->body->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::set_velocity(RigidBody& rb, Vec3 v) {
    impl_->flush();
    BodyEntry* b = impl_->find(&rb);
    if (!b || !b->body || b->kinematic) return;
    b->body->setLinearVelocity(bt(v));
    b->body->activate(true);
}

Vec3 PhysicsWorld::angular_velocity(const RigidBody& rb) const {
    impl_->flush();
    BodyEntry* b = impl_->find(&rb);
    return b && b->body ? vec(b->body->getAngularVelocity()) * kRadToDeg : Vec3{};
}

void PhysicsWorld::set_angular_velocity(RigidBody& rb, Vec3 v) {
    impl_->flush();
    BodyEntry* b = impl_->find(&rb);
    if (!b || !b->body || b->kinematic) return;
    b->body->setAngularVelocity(bt(v * kDegToRad));
    b->body->activate(true);
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    return impl_->world;
}

btRigidBody* PhysicsWorld::bullet_body(const RigidBody& rb) {
    impl_->flush();
    BodyEntry* b = impl_->find(&rb);
    return b ? b->body : nullptr;
}

std::size_t PhysicsWorld::body_count() const {
    return impl_->bodies.size();
}

}  // namespace cb
