// A running app whose build holds "start" (the hidden advertising service, as the start
// screen has it), an empty "mainmanu" and a "gameplay" scene built in code with the object
// names and layout of content/scenes/gameplay.json: the bus with its controller, rigid body
// and behaviours on a flat ground, the cameras, the in-level interface with the driving
// controls, the panels, sounds, environment pieces, the twenty hidden level containers and
// the markers. Tests add the volumes and obstacles of the level they play through `build`,
// enter a level as the menu would, and drive the clock; the physics is the real world.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/memory_store.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "platform/vehicle.h"
#include "sdk/sim_ad_sdk.h"

namespace cb {
class gameplay;
class spoin;
class SteeringWheel;
}  // namespace cb

namespace cb::test {

class AllowingConsent final : public ConsentSdk {
  public:
    void request_consent_info_update(const ConsentRequest&, ConsentCallback done) override {
        done(std::nullopt);
    }
    void load_and_show_consent_form_if_required(ConsentCallback dismissed) override {
        dismissed(std::nullopt);
    }
    bool can_request_ads() const override { return true; }
};

// The road points under the level scene's markers (the markers themselves stand at the bus's
// centre of mass above them); tests compare the bus's origin against them.
Vec3 pk_spawn(int level);
Vec3 pr_spawn(int level);
Vec3 relocation_marker(int k);  // sp1 .. sp12
inline constexpr Vec3 kRespawn{-40, 0, -40};

class LevelFixture : public ::testing::Test {
  protected:
    LevelFixture();
    ~LevelFixture() override;

    // Adds content to the level scene when it is built (each load builds it again).
    std::function<void(Scene&)> build;

    // As the start screen and the menu would: the advertising service is created, the mode
    // and level are set (the other level number 0), and "gameplay" loads and runs its first
    // frame.
    void enter(int mode, int level);
    void frames(int n);
    void run_for(double seconds);
    // Runs frames until `done` holds or `seconds` of real time passed; returns `done()`.
    bool run_until(const std::function<bool()>& done, double seconds);

    // The object at a path of the level scene; fails the test when there is none.
    GameObject& at(std::string_view path);
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    // Taps the object's rect through the event system (at `where`, fractions of the rect
    // from its bottom left) and runs one frame.
    void tap(std::string_view path, Vec2 where = {0.5f, 0.5f});
    // The two halves of a tap, each handled at once, without running a frame.
    void press(std::string_view path, Vec2 where = {0.5f, 0.5f});
    void release(std::string_view path, Vec2 where = {0.5f, 0.5f});

    gameplay& level();
    spoin& spawn();
    BusController& bus();
    GameObject& bus_object();
    SteeringWheel& wheel();
    MobileControls& controls();
    // Puts the bus's origin on the ground at `p`, heading `yaw` degrees (0 along +Z), at rest.
    void place_bus(Vec3 p, float yaw = 0);
    int calls(std::string_view operation) const { return runtime->call_count(operation); }
    bool playing(std::string_view path);

    // A trigger volume or a static obstacle, tagged, under `parent`.
    static GameObject& volume(Scene& s, GameObject* parent, std::string name, std::string tag,
                              Vec3 at, Vec3 size);
    static GameObject& obstacle(Scene& s, GameObject* parent, std::string name, std::string tag,
                                Vec3 at, Vec3 size);

    // The services outlive the runtime: the advertising service uses them to its end.
    // Scenes built so far; a load shows as one more.
    int loads = 0;

    SimAdSettings ad_settings;
    AllowingConsent consent;
    MemoryStore store;
    std::unique_ptr<SimAdSdk> ads;
    std::unique_ptr<Runtime> runtime;

  private:
    void build_level(Scene& s);
    bool service_made_ = false;
};

}  // namespace cb::test
