// A running app for the road tests: "start" holds the advertising service (hidden, as the
// start screen has it, with the scripted ad SDK behind it) and "gameplay" is built by the
// scene loader, from the JSON text the test gives (so the scenes read like content files) or
// from the shipped scene files. The physics is the real world; frames are 1/60 s.
//
// The bus stand-in of these scenes is an object tagged "Player" with a box and a rigid body,
// driven by a Driver (a set speed along its heading every physics step while its body is
// not kinematic) or moved by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ads/ads_fixture.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "platform/physics.h"
#include "platform/registry.h"

namespace cb::test {

// Drives its object's rigid body at `speed` along the object's heading, as a driver holding
// the throttle would; a kinematic (held) body does not move.
struct Driver final : Behaviour {
    static constexpr const char* kTypeName = "Driver";
    float speed = 0;
    void fields(FieldVisitor& v) override { v("speed", speed); }
    void fixed_update() override {
        auto* b = game_object().get_component<RigidBody>();
        if (b && !b->is_kinematic()) b->set_velocity(transform().forward() * speed);
    }
};

class RoadFixture {
  public:
    // `asset_tables` are asset tables for the scene (animation clips, sounds), read in
    // order; `ads_settings` sets the advertising service's designer fields before it wakes.
    explicit RoadFixture(std::string gameplay_json,
                         const std::vector<std::string>& asset_tables = {},
                         std::function<void(AdsManager&)> ads_settings = {});
    // For gameplay_json: the shipped level scene (content/scenes/gameplay.json) and asset table.
    static constexpr const char* kShipped = "";
    ~RoadFixture();

    // Creates the advertising service and finishes its initialization, then loads
    // "gameplay" and runs its first frame. With `video` the service has a rewarded video
    // loaded first (the test drives it through video()).
    void enter(bool video = false) {
        create_service(video);
        load();
    }
    void create_service(bool video = false);
    void load();
    void frames(int n);
    void run_for(double seconds);
    // Runs frames until `done` holds or `seconds` of real time passed; returns done().
    bool run_until(const std::function<bool()>& done, double seconds);

    GameObject& at(std::string_view path);
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    template <class T>
    T& get(std::string_view path) {
        T* c = at(path).get_component<T>();
        if (!c) throw std::runtime_error("no such component at " + std::string(path));
        return *c;
    }
    int calls(std::string_view op) const { return runtime->call_count(op); }
    EngineDevice& device() { return runtime->engine_device(); }
    FakeRewarded& video() { return *video_; }

    FakeAdSdk sdk;
    FakeConsent consent;
    MemoryStore store;
    Registry registry;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<SceneLoader> loader;

  private:
    std::string json_;
    std::function<void(AdsManager&)> ads_settings_;
    std::shared_ptr<FakeRewarded> video_;
};

}  // namespace cb::test
