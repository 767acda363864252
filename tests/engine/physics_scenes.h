// Scene builders and small behaviours shared by the physics tests and the physics benchmark.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/scene.h"
#include "platform/behaviour.h"
#include "platform/physics.h"

namespace cb::test {

// Sets a designer field the way the scene loader does; returns false when there is none of
// that name and type.
template <class T>
bool set_field(Component& c, std::string_view name, T value) {
    struct Setter final : FieldVisitor {
        std::string_view name;
        T value;
        bool found = false;
        void visit(std::string_view n, FieldRef ref) override {
            if (n != name) return;
            if (auto* p = std::get_if<T*>(&ref)) {
                **p = value;
                found = true;
            }
        }
    } setter;
    setter.name = name;
    setter.value = value;
    c.fields(setter);
    return setter.found;
}

// Writes down every contact callback it gets, with its object's position at the time.
struct Recorder final : Behaviour {
    static constexpr const char* kTypeName = "Recorder";
    std::vector<std::string> log;
    std::vector<Vec3> where;

    void on_trigger_enter(Collider& other) override { note("enter", other); }
    void on_trigger_stay(Collider& other) override { note("stay", other); }
    void on_trigger_exit(Collider& other) override { note("exit", other); }
    void on_collision_enter(const Collision& c) override {
        note("hit", *c.collider);
        last_hit = c;
    }
    Collision last_hit;

    int count(std::string_view entry) const {
        int n = 0;
        for (auto& e : log) n += e == entry;
        return n;
    }
    // The log with runs of the same entry written once: {"enter car", "stay car", "exit car"}.
    std::vector<std::string> runs() const {
        std::vector<std::string> out;
        for (auto& e : log)
            if (out.empty() || out.back() != e) out.push_back(e);
        return out;
    }

  private:
    void note(const char* what, Collider& other) {
        log.push_back(std::string(what) + " " + other.game_object().name());
        where.push_back(transform().position());
    }
};

// Moves its object by a constant velocity every physics step, as traffic scripts do.
struct Mover final : Behaviour {
    static constexpr const char* kTypeName = "Mover";
    Vec3 velocity;
    void fixed_update() override {
        transform().set_position(transform().position() +
                                 velocity * static_cast<float>(ctx().time().delta()));
    }
};

// Gives its object's body a velocity when it starts.
struct Launcher final : Behaviour {
    static constexpr const char* kTypeName = "Launcher";
    Vec3 velocity;
    void start() override { game_object().get_component<RigidBody>()->set_velocity(velocity); }
};

inline GameObject& box(Scene& s, const std::string& name, Vec3 position, Vec3 size = {1, 1, 1},
                       GameObject* parent = nullptr) {
    GameObject& o = s.create_object(name, parent);
    o.transform().set_local_position(position);
    s.add<BoxCollider>(o).set_size(size);
    return o;
}

inline GameObject& trigger(Scene& s, const std::string& name, Vec3 position, Vec3 size = {1, 1, 1},
                           GameObject* parent = nullptr) {
    GameObject& o = box(s, name, position, size, parent);
    o.get_component<BoxCollider>()->set_trigger(true);
    return o;
}

inline RigidBody& body(Scene& s, GameObject& o, bool kinematic, bool gravity = true) {
    RigidBody& b = s.add<RigidBody>(o);
    b.set_kinematic(kinematic);
    set_field(b, "use_gravity", gravity);
    return b;
}

inline Recorder& recorder(Scene& s, GameObject& o) {
    return s.add<Recorder>(o);
}

// A street-sized world: a ground and 199 buildings (static), 40 traffic cars (kinematic,
// moved every step along 8 lanes, wrapping round), 30 trigger volumes on the lanes and one
// dynamic box dropped on the ground. The same layout is built through the engine and on raw
// Bullet by the benchmark.
struct Street {
    static constexpr int kStatics = 200;
    static constexpr int kMovers = 40;
    static constexpr int kTriggers = 30;
    struct Box {
        Vec3 position;
        Vec3 size;
    };

    static Box static_box(int i) {
        if (i == 0) return {{0, -0.5f, 0}, {130, 1, 70}};
        const float x = static_cast<float>(i % 20) * 6 - 57;
        const float z = static_cast<float>(i / 20) * 6 - 27;
        return {{x, 1, z}, {2, 2, 2}};
    }
    static Box trigger_box(int i) {
        return {{static_cast<float>((i * 37) % 100) - 50, 1, lane_z(i % 8)}, {4, 2, 4}};
    }
    static constexpr Vec3 mover_size() { return {2, 1, 4}; }
    static Vec3 mover_position(int i, long step) {
        const float offset = static_cast<float>((i * 29) % 120);
        const float x = std::fmod(offset + 0.16f * static_cast<float>(step), 120.0f) - 60;
        return {x, 0.5f, lane_z(i % 8)};
    }
    static constexpr Vec3 dynamic_start() { return {1, 3, 0}; }

    static void build(Scene& s) {
        for (int i = 0; i < kStatics; ++i)
            box(s, "static" + std::to_string(i), static_box(i).position, static_box(i).size);
        for (int i = 0; i < kMovers; ++i)
            body(s, box(s, "mover" + std::to_string(i), mover_position(i, 0), mover_size()), true);
        for (int i = 0; i < kTriggers; ++i)
            trigger(s, "trigger" + std::to_string(i), trigger_box(i).position, trigger_box(i).size);
        body(s, box(s, "crate", dynamic_start()), false);
    }

  private:
    static float lane_z(int lane) { return static_cast<float>(lane) * 6 - 24; }
};

}  // namespace cb::test
