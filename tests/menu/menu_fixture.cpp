#include "menu/menu_fixture.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "citybus_paths.h"
#include "engine/registry.h"
#include "menu/levellock.h"
#include "menu/mainmanu.h"
#include "menu/register_menu.h"
#include "platform/mesh.h"
#include "platform/vehicle.h"
#include "state/shared_state.h"
#include "vehicle/bus_visuals.h"

namespace cb::test {

namespace {

// What the menu's scene file may name: the engine's components, the menu's behaviours, and
// the two of other modules it holds (the showroom camera; the service, for other scenes).
const Registry& menu_registry() {
    static const Registry registry = [] {
        Registry r;
        register_engine_components(r);
        register_menu(r);
        r.add<AdsManager>();
        r.add<ShowroomCamera>();
        r.add<BusBody>();
        return r;
    }();
    return registry;
}

// The level scene as far as the menu cares: a bus drawn with the shared paint, and the
// completion panel carrying the unlock marker.
void build_gameplay(Scene& scene, Runtime& rt) {
    GameObject& bus = scene.create_object("bus");
    scene.add<MeshRenderer>(bus).material = rt.assets().get<Material>("mat1");
    GameObject& done = scene.create_object("pk_cmpltpanel");
    done.set_active(false);
    scene.add<levellock>(done);
}

}  // namespace

MenuFixture::MenuFixture() {
    reset_shared_state();
    RuntimeServices services;
    services.store = &app.store;
    services.ad_sdk = &app.sdk;
    services.consent = &app.consent;
    services.pump = [this] { app.sdk.pump(); };
    app.runtime =
        std::make_unique<Runtime>(std::vector<std::string>{"mainmanu", "gameplay"}, services,
                                  [this](Runtime& rt, const std::string& name, int index) {
                                      if (name == "mainmanu") return loader->load(rt, name, index);
                                      auto s = std::make_unique<Scene>(rt, name, index);
                                      build_gameplay(*s, rt);
                                      return s;
                                  });
    Runtime& rt = *app.runtime;
    rt.set_setting("store_url", kStoreUrl);
    rt.set_setting("privacy_url", kPrivacyUrl);
    loader =
        std::make_unique<SceneLoader>(menu_registry(), rt.asset_library(), CITYBUS_CONTENT_DIR);
    loader->load_assets(std::filesystem::path(CITYBUS_CONTENT_DIR) / "assets.json");
    for (int i = 1; i <= 6; ++i)
        bus_textures[i - 1] = rt.assets().get<Texture>("bus_paint" + std::to_string(i));
    mat1 = rt.assets().get<Material>("mat1");

    // The service as the start screen leaves it: created by showing its object, then kept.
    Scene& kept = rt.kept();
    GameObject& ads = kept.create_object("admanager");
    ads.set_active(false);
    kept.add<AdsManager>(ads);
    ads.set_active(true);
}

MenuFixture::~MenuFixture() {
    app.runtime.reset();
    reset_shared_state();
}

void MenuFixture::enter_menu() {
    app.start();
    app.frames(1);
}

GameObject& MenuFixture::at(std::string_view path) {
    GameObject* o = app.scene().find(path);
    // Thrown, so the test stops here with the reason rather than on a null object.
    if (!o)
        throw std::runtime_error("no object " + std::string(path) + " in scene " +
                                 app.scene().name());
    return *o;
}

void MenuFixture::tap(std::string_view path) {
    GameObject& o = at(path);
    Vec2 centre =
        EventSystem::screen_rect(*o.get_component<Rect>(), app.runtime->input_state().screen)
            .center();
    app.runtime->pointer_down(0, centre);
    app.runtime->pointer_up(0, centre);
    app.frames(1);
}

void MenuFixture::press(std::string_view handler) {
    std::string binding = "mainmanu." + std::string(handler);
    for (auto& o : app.scene().objects()) {
        auto* button = o->get_component<Button>();
        if (!button || !o->active_in_hierarchy()) continue;
        for (auto& b : button->on_click)
            if (b.handler == binding) return tap(o->path());
    }
    ADD_FAILURE() << "no shown button is bound to " << binding;
}

void MenuFixture::watch_first_coin_video() {
    app.sdk.finish_init();
    run_for(5.1);  // the first video load starts 5 s after initialization
    ASSERT_EQ(app.sdk.rewarded_loads.size(), 1u);
    auto video = app.sdk.fill(app.sdk.rewarded_loads, 0);
    frames(1);
    press("reward_panel_on");
    press("reward_coins");
    run_for(2.1);
    ASSERT_EQ(video->shows, 1);
    video->earn();
    frames(1);
}

int MenuFixture::calls(std::string_view ads_operation) const {
    return app.runtime->call_count("AdsManager." + std::string(ads_operation));
}

Texture* MenuFixture::paint() const {
    return mat1->main_texture();
}

mainmanu& MenuFixture::menu() {
    return *at("menu").get_component<mainmanu>();
}

}  // namespace cb::test
