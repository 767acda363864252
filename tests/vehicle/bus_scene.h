// A scene with a flat ground and the bus as the level has it: a RigidBody of 12 t, a box
// collider that stands for the chassis, and the BusController. Tests and benchmarks add
// walls and volumes through `extra`; the physics is the engine's real world.
#pragma once

#include <functional>

#include "engine/fixture.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "vehicle/bus_design.h"

namespace cb::test {

struct BusScene {
    // The bus's origin stands at `road` heading +Z.
    static void build(Scene& s, Vec3 road = {}, const std::function<void(Scene&)>& extra = {}) {
        GameObject& ground = s.create_object("ground");
        ground.transform().set_position({0, -0.5f, 0});
        s.add<BoxCollider>(ground).set_size({2000, 1, 2000});

        GameObject& bus = s.create_object("Bus");
        bus.set_tag("Player");
        BusDesign d = BusDesign::city_bus();
        bus.transform().set_position(road + Vec3{0, d.com_height_m, d.com_z_m});
        RigidBody& body = s.add<RigidBody>(bus);
        struct Mass final : FieldVisitor {
            void visit(std::string_view n, FieldRef ref) override {
                if (n == "mass") *std::get<float*>(ref) = 12000;
            }
        } mass;
        body.fields(mass);
        s.add<BoxCollider>(bus).set_size({2.55f, 2.85f, 12});
        s.add<BusController>(bus);
        if (extra) extra(s);
    }

    static GameObject& wall(Scene& s, const char* name, Vec3 at, Vec3 size, const char* tag = "") {
        GameObject& w = s.create_object(name);
        w.set_tag(tag);
        w.transform().set_position(at);
        s.add<BoxCollider>(w).set_size(size);
        return w;
    }

    static GameObject& trigger(Scene& s, const char* name, Vec3 at, Vec3 size, const char* tag) {
        GameObject& v = s.create_object(name);
        v.set_tag(tag);
        v.transform().set_position(at);
        BoxCollider& c = s.add<BoxCollider>(v);
        c.set_size(size);
        c.set_trigger(true);
        return v;
    }
};

inline BusController& bus_of(Scene& s) {
    return *s.find("Bus")->get_component<BusController>();
}

// Runs fixed steps only (frames of exactly one physics step), `seconds` of game time.
inline void steps(SceneFixture& f, double seconds) {
    long n = std::lround(seconds / 0.02);
    for (long i = 0; i < n; ++i) f.runtime->frame(0.02);
}

}  // namespace cb::test
