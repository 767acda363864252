// One run of the game: the save store, the simulated ad and consent services, the content,
// and the engine runtime with the game's behaviours registered. A restart is a new App on
// the same data directory: the statics start at zero again, the store is kept.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/registry.h"
#include "sdk/sim_ad_sdk.h"
#include "sdk/sim_ad_settings.h"
#include "sdk/sim_consent.h"

namespace cb {

class SqliteStore;
class SceneLoader;

// What the world outside the game looks like; scripts change it, and it outlives restarts.
struct Environment {
    SimAdSettings ads;
    SimConsentMode consent = SimConsentMode::accept;
    bool network = true;
    int ram_mb = 4096;
};

struct AppPaths {
    std::filesystem::path data_dir;
    std::filesystem::path content_dir;
};

// The game's own files in the data directory (a fresh start removes exactly these).
std::vector<std::filesystem::path> game_files(const std::filesystem::path& data_dir);

class App {
  public:
    // Throws ContentError when the content cannot be read. `trace` gets each trace line,
    // stamped with the game and real time; `error` each line of the error log as it is.
    App(const AppPaths& paths, Environment& env, std::function<void(const std::string&)> trace,
        std::function<void(const std::string&)> error = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The first scene loads; before this the app exists but has run no frame.
    void start();
    bool started() const { return started_; }
    void frame(double real_dt);
    // Applies environment changes made while running (network, memory, consent mode).
    void environment_changed();

    Runtime& runtime() { return *runtime_; }
    SimAdSdk& ad_sdk() { return *ad_sdk_; }
    SimConsent& consent() { return *consent_; }
    Store& store();
    SceneLoader& loader() { return *loader_; }

  private:
    void show_save_trouble();

    Environment& env_;
    std::vector<std::string> store_log_;  // the store's reports before the runtime exists
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<SimConsent> consent_;
    std::unique_ptr<SimAdSdk> ad_sdk_;
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<Runtime> runtime_;
    bool started_ = false;
    bool first_frame_run_ = false;
    bool preloading_ = false;          // the other scenes are being read, or have been
    std::vector<std::string> scenes_;  // the build list
};

}  // namespace cb
