/*
 * Builds a Runtime over fake services and steps it by hand, so road tests run without a real clock
 * or ad network. The constructor registers types and hands the runtime a scene factory; nothing is
 * started until create_service(), after which load() switches to the gameplay scene. The run
 * helpers then advance time in 1/60 s frames. Shared state and the AdsManager singleton outlive a
 * fixture, so they are cleared at both ends of its life.
 */
#include "road/road_fixture.h"

#include <filesystem>

#include "app/core/game_registry.h"
#include "citybus_paths.h"
#include "state/shared_state.h"

namespace cb::test {

RoadFixture::RoadFixture(std::string gameplay_json, const std::vector<std::string>& asset_tables,
                         std::function<void(AdsManager&)> ads_settings)
    : json_(std::move(gameplay_json)), ads_settings_(std::move(ads_settings)) {
    reset_shared_state();
    AdsManager::instance = nullptr;
    register_engine_components(registry);
    register_game(registry);
    registry.add<Driver>();
    RuntimeServices services;
    services.store = &store;
    services.ad_sdk = &sdk;
    services.consent = &consent;
    services.pump = [this] { sdk.pump(); };
    runtime = std::make_unique<Runtime>(
        std::vector<std::string>{"start", "gameplay"}, services,
        [this](Runtime& rt, const std::string& name, int index) -> std::unique_ptr<Scene> {
            // Reads loader through this when a scene is built, so the loader may be created after
            // the runtime, whose asset library it needs.
            if (name == "gameplay")
                return json_.empty() ? loader->load(rt, name, index)
                                     : loader->load_text(rt, json_, "gameplay.json", name, index);
            auto s = std::make_unique<Scene>(rt, name, index);
            GameObject& o = s->create_object("admanager");
            // Inactive while the component is added and configured; create_service() activates it
            // later, with its settings in place.
            o.set_active(false);
            AdsManager& m = s->add<AdsManager>(o);
            m.admobRewardedVideoID = "video";
            if (ads_settings_) ads_settings_(m);
            return s;
        });
    loader = std::make_unique<SceneLoader>(registry, runtime->asset_library(), CITYBUS_CONTENT_DIR);
    if (json_.empty())
        loader->load_assets(std::filesystem::path(CITYBUS_CONTENT_DIR) / "assets.json");
    for (const auto& table : asset_tables) loader->load_assets_text(table, "assets.json");
}

RoadFixture::~RoadFixture() {
    // Goes before the resets, so that anything scene teardown writes to shared state is cleared
    // too.
    runtime.reset();
    reset_shared_state();
    AdsManager::instance = nullptr;
}

void RoadFixture::create_service(bool video) {
    runtime->start();
    runtime->scene().find("admanager")->set_active(true);
    frames(1);
    sdk.finish_init();
    frames(1);
    if (video) {
        // The service's first loads go out a few seconds after initialization.
        run_until([this] { return !sdk.rewarded_loads.empty(); }, 10);
        video_ = sdk.fill(sdk.rewarded_loads, 0);
        frames(1);
    }
}

void RoadFixture::load() {
    runtime->load("gameplay");
    frames(2);  // the load ends the first frame; the scene's first frame is the next
}

void RoadFixture::frames(int n) {
    for (int i = 0; i < n; ++i) runtime->frame(1.0 / 60);
}

void RoadFixture::run_for(double seconds) {
    // The small allowance absorbs rounding in the summed frame times: 0.5 s takes 30 frames, not a
    // 31st.
    double end = runtime->time().real_time() + seconds - 1e-9;
    while (runtime->time().real_time() < end) runtime->frame(1.0 / 60);
}

bool RoadFixture::run_until(const std::function<bool()>& done, double seconds) {
    double end = runtime->time().real_time() + seconds - 1e-9;
    while (!done() && runtime->time().real_time() < end) runtime->frame(1.0 / 60);
    // Asked again because the last frame may have met the condition; done must therefore tolerate
    // repeated calls.
    return done();
}

GameObject& RoadFixture::at(std::string_view path) {
    GameObject* o = runtime->scene().find(path);
    if (!o) {
        ADD_FAILURE() << "no object at " << path;
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *o;
}

}  // namespace cb::test
