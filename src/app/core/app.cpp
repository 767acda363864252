#include "app/core/app.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/core/game_registry.h"
#include "engine/registry.h"
#include "engine/scene_loader.h"
#include "engine/sqlite_store.h"
#include "state/shared_state.h"

namespace cb {

namespace {

struct BuildSettings {
    std::vector<std::string> scenes;
    std::map<std::string, std::string> values;
};

BuildSettings read_settings(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw ContentError(file.string() + ": cannot be read");
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw ContentError(file.string() + ": " + e.what());
    }
    BuildSettings s;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        throw ContentError(file.string() + ": needs \"scenes\", the scene names in build order");
    for (auto& n : j["scenes"]) {
        if (!n.is_string()) throw ContentError(file.string() + ": scenes: names must be strings");
        const std::string name = n.get<std::string>();
        // A scene is a file in scenes/: its name is that file's, without folders.
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\") != std::string::npos)
            throw ContentError(file.string() + ": scenes: \"" + name + "\" is not a scene name");
        const auto scene = file.parent_path() / "scenes" / (name + ".json");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(scene, ec))
            throw ContentError(file.string() + ": scenes: \"" + name + "\" has no file " +
                               scene.string());
        s.scenes.push_back(name);
    }
    // Without a scene the game would show nothing and end as if it had run.
    if (s.scenes.empty()) throw ContentError(file.string() + ": scenes: no scenes to play");
    for (auto& [k, v] : j.items())
        if (k != "scenes") {
            if (!v.is_string()) throw ContentError(file.string() + ": " + k + ": must be a string");
            s.values[k] = v.get<std::string>();
        }
    return s;
}

}  // namespace

std::vector<std::filesystem::path> game_files(const std::filesystem::path& dir) {
    return {dir / "save.db", dir / "save.db-wal", dir / "save.db-shm", dir / "consent.json"};
}

App::App(const AppPaths& paths, Environment& env, std::function<void(const std::string&)> trace,
         std::function<void(const std::string&)> error)
    : env_(env) {
    // A fresh process: every shared static at zero.
    reset_shared_state();
    reset_game_singletons();

    BuildSettings settings = read_settings(paths.content_dir / "settings.json");
    scenes_ = settings.scenes;
    // The store reports for as long as it lives; until the runtime's log exists it waits here.
    store_ = std::make_unique<SqliteStore>(paths.data_dir / "save.db", [this](std::string_view m) {
        if (runtime_)
            runtime_->device().log_error(m);
        else
            store_log_.emplace_back(m);
    });

    registry_ = std::make_unique<Registry>();
    register_engine_components(*registry_);
    register_game(*registry_);

    RuntimeServices services;
    services.store = store_.get();
    services.commit_store = [this] {
        store_->commit();
        show_save_trouble();
    };
    services.flush_store = [this] {
        store_->flush();
        show_save_trouble();
    };
    runtime_ = std::make_unique<Runtime>(settings.scenes, services,
                                         [this](Runtime& rt, const std::string& name, int index) {
                                             return loader_->load(rt, name, index);
                                         });
    for (auto& [k, v] : settings.values) runtime_->set_setting(k, v);
    if (error) {
        // The log still reaches the trace; the host also gets it as it is.
        EngineDevice& device = runtime_->engine_device();
        device.on_error = [to_trace = std::move(device.on_error),
                           error = std::move(error)](std::string_view m) {
            if (to_trace) to_trace(m);
            error(std::string(m));
        };
    }
    if (trace)
        runtime_->trace = [this, trace = std::move(trace)](const std::string& what) {
            char stamp[64];
            const Time& t = runtime_->time();
            std::snprintf(stamp, sizeof stamp, "[game %8.3f | real %8.3f] ", t.time(),
                          t.real_time());
            trace(stamp + what);
        };

    loader_ =
        std::make_unique<SceneLoader>(*registry_, runtime_->asset_library(), paths.content_dir);
    loader_->load_assets(paths.content_dir / "assets.json");

    const Time& time = runtime_->time();
    consent_ = std::make_unique<SimConsent>(time, paths.data_dir / "consent.json", env.consent);
    ad_sdk_ =
        std::make_unique<SimAdSdk>(time, env.ads, [this] { return consent_->personalised(); });
    // The services must exist before the runtime hands them out.
    services.ad_sdk = ad_sdk_.get();
    services.consent = consent_.get();
    services.pump = [this] {
        consent_->update();
        ad_sdk_->update();
    };
    runtime_->set_services(services);

    ad_sdk_->set_listener([this](const SimAdRecord& r) {
        if (runtime_->trace)
            runtime_->trace("ad " + r.operation + (r.unit.empty() ? "" : " " + r.unit) +
                            (r.detail.empty() ? "" : " " + r.detail) +
                            (r.personalised ? "" : " (non-personalised)"));
    });
    consent_->set_listener([this](const SimConsentRecord& r) {
        if (runtime_->trace)
            runtime_->trace("consent " + r.operation + (r.detail.empty() ? "" : " " + r.detail));
    });
    for (auto& m : store_log_) runtime_->device().log_error(m);
    store_log_.clear();
    show_save_trouble();
    if (!consent_->file_error().empty()) runtime_->device().log_error(consent_->file_error());
    environment_changed();
}

App::~App() {
    // The services outlive the runtime; their trace goes with it.
    ad_sdk_->set_listener({});
    consent_->set_listener({});
    if (runtime_) runtime_->shutdown();
    // Scenes first: their behaviours may still talk to the services as they go.
    runtime_.reset();
    reset_game_singletons();
}

void App::show_save_trouble() {
    runtime_->set_notice("save", save_notice(store_->trouble()));
}

Store& App::store() {
    return *store_;
}

void App::start() {
    if (started_) return;
    started_ = true;
    runtime_->start();
}

void App::frame(double real_dt) {
    if (!started_) start();
    // The other scenes are read while the first one shows: the level's files take longer to
    // parse than to build, and the first level change should not wait for them. The reading
    // starts once the first frame has been shown, so that it takes no core from that frame.
    if (first_frame_run_ && !preloading_) {
        preloading_ = true;
        if (scenes_.size() > 1) loader_->preload({scenes_.begin() + 1, scenes_.end()});
    }
    // A full-screen ad pauses the game until it closes: one reason of the pause, beside
    // the background and the window's focus (engine/pause.h).
    runtime_->set_pause_reason(PauseReason::full_screen_ad,
                               ad_sdk_->current_full_screen().has_value());
    runtime_->frame(real_dt);
    first_frame_run_ = true;
}

void App::environment_changed() {
    runtime_->engine_device().set_network(env_.network);
    env_.ads.network_reachable = env_.network;
    runtime_->engine_device().set_memory_mb(env_.ram_mb);
    if (consent_->mode() != env_.consent) consent_->set_mode(env_.consent);
}

}  // namespace cb
