// A running app whose build holds the game's menu, loaded from content/scenes/mainmanu.json
// with the asset table content/assets.json, and a small "gameplay" scene built in code whose
// bus is drawn with the shared paint material. The advertising service runs on
// the scripted ad SDK, kept across scene loads as the start screen leaves it; the runtime
// counts its operations. Tests tap buttons through the event system, as a player does, and
// drive the clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "ads/ads_fixture.h"
#include "ads/fake_ad_sdk.h"
#include "engine/event_system.h"
#include "engine/memory_store.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "platform/animator.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/ui.h"

namespace cb {
class mainmanu;
}  // namespace cb

namespace cb::test {

// The build settings' addresses; anything http(s) would do.
inline constexpr const char* kStoreUrl = "https://citybus.example/store";
inline constexpr const char* kPrivacyUrl = "https://citybus.example/privacy";

class MenuFixture : public ::testing::Test {
  protected:
    MenuFixture();
    ~MenuFixture() override;

    // Loads the menu (the build's first scene) and runs its first frame.
    void enter_menu();
    // Runs `seconds` of real time in frames of 1/60 s.
    void run_for(double seconds) { app.run_for(seconds); }
    void frames(int n) { app.frames(n); }

    // The object at a path of the current scene; fails the test when there is none.
    GameObject& at(std::string_view path);
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    // Presses and releases at the centre of the object's rect through the event system, then
    // runs the frame that handles it.
    void tap(std::string_view path);
    // Presses whatever button the scene binds to `mainmanu.handler`, like a script's `press`.
    void press(std::string_view handler);
    // With the menu entered: initializes the ad service, fills its first rewarded video, and
    // watches it to its reward from the coin offer, running the frame that pays.
    void watch_first_coin_video();
    int calls(std::string_view ads_operation) const;
    int coins() { return app.store.get("coins"); }
    Texture* paint() const;
    Texture& texture(int bus) const { return *bus_textures[bus - 1]; }
    mainmanu& menu();

    // The app: declared in this order so the SDK fakes outlive the service that uses them.
    struct App {
        FakeAdSdk sdk;
        FakeConsent consent;
        MemoryStore store;
        std::unique_ptr<Runtime> runtime;
        void start() { runtime->start(); }
        void frames(int n, double dt = 1.0 / 60) {
            for (int i = 0; i < n; ++i) runtime->frame(dt);
        }
        void run_for(double seconds) {
            double end = runtime->time().real_time() + seconds - 1e-9;
            while (runtime->time().real_time() < end) runtime->frame(1.0 / 60);
        }
        Scene& scene() { return runtime->scene(); }
    } app;
    Texture* bus_textures[6]{};
    Material* mat1 = nullptr;
    std::unique_ptr<SceneLoader> loader;
};

}  // namespace cb::test
