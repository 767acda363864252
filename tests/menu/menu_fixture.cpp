#include "menu/menu_fixture.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "menu/field_binding.h"
#include "menu/levellock.h"
#include "menu/mainmanu.h"
#include "menu/parkinglevelockimg.h"
#include "menu/picklevellockimg.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/vehicle.h"
#include "state/shared_state.h"

namespace cb::test {

namespace {

template <class T>
T& add_asset(Runtime& rt, std::string name) {
    auto a = std::make_unique<T>();
    a->set_name(std::move(name));
    return static_cast<T&>(rt.asset_library().add(std::move(a)));
}

struct Builder {
    Scene& s;

    GameObject& object(std::string name, GameObject* parent = nullptr, bool active = true) {
        GameObject& o = s.create_object(std::move(name), parent);
        o.set_active(active);
        return o;
    }
    // A rect centred on its parent's centre.
    GameObject& rect(std::string name, GameObject& parent, Vec2 pos, Vec2 size,
                     bool active = true) {
        GameObject& o = object(std::move(name), &parent, active);
        Rect& r = s.add<Rect>(o);
        r.position = pos;
        r.size = size;
        return o;
    }
    GameObject& panel(std::string name, GameObject& canvas, bool active, bool backdrop = true) {
        GameObject& o = object(std::move(name), &canvas, active);
        Rect& r = s.add<Rect>(o);
        r.anchor_min = {0, 0};
        r.anchor_max = {1, 1};
        r.size = {0, 0};
        if (backdrop) s.add<Image>(o);
        return o;
    }
    GameObject& image(std::string name, GameObject& parent, Vec2 pos, Vec2 size,
                      bool active = true) {
        GameObject& o = rect(std::move(name), parent, pos, size, active);
        s.add<Image>(o);
        return o;
    }
    GameObject& label(std::string name, GameObject& parent, Vec2 pos, std::string text,
                      bool active = true) {
        GameObject& o = rect(std::move(name), parent, pos, {300, 60}, active);
        s.add<Label>(o).text = std::move(text);
        return o;
    }
    GameObject& button(std::string name, GameObject& parent, Vec2 pos, Vec2 size, Behaviour& target,
                       std::string_view handler, bool active = true) {
        GameObject& o = image(std::move(name), parent, pos, size, active);
        bind_click(s.add<Button>(o), target, handler);
        return o;
    }
};

void build_menu(Scene& scene, Runtime& rt) {
    Builder b{scene};
    // The controller, with its sounds below it, is never hidden: its sequences live on it.
    GameObject& menu_obj = b.object("menu");
    mainmanu& m = scene.add<mainmanu>(menu_obj);
    for (const char* name : {"click", "error", "unlock"})
        scene.add<AudioSource>(b.object(name, &menu_obj));

    GameObject& showroom = b.object("showroom");
    GameObject& turntable = b.object("turntable", &showroom);
    GameObject& bus = b.object("bus", &turntable);
    GameObject& body = b.object("body", &bus);
    MeshRenderer& mesh = scene.add<MeshRenderer>(body);
    mesh.material = rt.assets().get<Material>("mat1");
    GameObject& cam = b.object("camera", &showroom);
    cam.set_tag("MainCamera");
    scene.add<Camera>(cam);
    ShowroomCamera& rc = scene.add<ShowroomCamera>(cam);
    bind_ref(rc, "target", bus);

    GameObject& canvas = b.object("Canvas");
    scene.add<Canvas>(canvas);

    GameObject& main_panel = b.panel("main", canvas, true);
    b.button("play", main_panel, {0, -40}, {320, 110}, m, "maintocar");
    b.button("exit", main_panel, {-560, 300}, {90, 90}, m, "maintoexit");
    b.button("rate", main_panel, {-420, -290}, {220, 80}, m, "Rate_Us");
    b.button("privacy", main_panel, {420, -290}, {220, 80}, m, "PrivacyPolicy");
    b.button("free_coins", main_panel, {0, -200}, {300, 80}, m, "reward_panel_on");
    b.button("sound_off", main_panel, {560, 300}, {90, 90}, m, "soundoff");
    b.button("sound_on", main_panel, {560, 300}, {90, 90}, m, "soundon", false);
    GameObject& main_coins = b.image("coins", main_panel, {340, 300}, {240, 70});
    b.label("value", main_coins, {20, 0}, "0");

    GameObject& room = b.panel("showroom", canvas, false, false);
    b.button("back", room, {-560, 300}, {90, 90}, m, "cartomain");
    GameObject& room_coins = b.image("coins", room, {340, 300}, {240, 70});
    b.label("value", room_coins, {20, 0}, "0");
    b.button("left", room, {-520, 0}, {110, 110}, m, "left");
    b.button("right", room, {520, 0}, {110, 110}, m, "right");
    b.label("price", room, {0, -190}, "Free");
    b.button("buy", room, {-200, -290}, {260, 90}, m, "buyy");
    b.button("next", room, {200, -290}, {260, 90}, m, "cartomode");
    b.image("lock", room, {200, -290}, {260, 90});
    b.label("sorry", room, {0, 200}, "Not enough coins!", false);
    b.label("purchased", room, {0, 200}, "Bus unlocked!", false);

    GameObject& mode = b.panel("mode", canvas, false);
    b.button("pick", mode, {-250, 0}, {400, 300}, m, "modetopick");
    b.button("parking", mode, {250, 0}, {400, 300}, m, "modetoparking");
    b.button("back", mode, {-560, 300}, {90, 90}, m, "modetocar");

    auto level_panel = [&](const char* name, const char* handler_prefix, const char* back) {
        GameObject& p = b.panel(name, canvas, false);
        std::vector<GameObject*> locks;
        for (int i = 1; i <= 10; ++i) {
            Vec2 pos{-400.0f + 200.0f * static_cast<float>((i - 1) % 5), i <= 5 ? 90.0f : -110.0f};
            std::string n = std::to_string(i);
            b.button("level" + n, p, pos, {170, 150}, m, handler_prefix + n);
            // Level 1 is always open: its lock is there for the list but never shown.
            locks.push_back(&b.image("lock" + n, p, pos, {170, 150}, i != 1));
        }
        b.button("back", p, {-560, 300}, {90, 90}, m, back);
        return std::pair{&p, locks};
    };
    auto [pick, pick_locks] = level_panel("pick_levels", "pk_level", "picktomode");
    bind_ref(scene.add<picklevellockimg>(*pick), "levels", pick_locks);
    auto [parking, parking_locks] = level_panel("parking_levels", "parking_level", "parkingtomode");
    bind_ref(scene.add<parkinglevelockimg>(*parking), "levels", parking_locks);

    GameObject& exit_panel = b.panel("exit", canvas, false);
    b.label("question", exit_panel, {0, 80}, "Do you want to quit?");
    b.button("yes", exit_panel, {-150, -60}, {220, 90}, m, "quitgame");
    b.button("no", exit_panel, {150, -60}, {220, 90}, m, "exittomain");

    GameObject& offer = b.panel("offer", canvas, false);
    b.button("watch", offer, {0, -60}, {300, 90}, m, "reward_coins");
    b.button("close", offer, {260, 150}, {70, 70}, m, "reward_panel_off");

    GameObject& loading = b.panel("loading", canvas, false);
    GameObject& bar = b.image("bar", loading, {0, -250}, {800, 30});
    Animator& bar_anim = scene.add<Animator>(bar);
    bind_ref(bar_anim, "clip", *rt.assets().find("menu_loading_bar"));

    GameObject& ad_loading = b.panel("ad_loading", canvas, false);
    b.label("label", ad_loading, {0, 0}, "Ad loading...");

    auto at = [&](std::string_view path) -> GameObject& { return *scene.find(path); };
    bind_ref(m, "mainmnau_panel", main_panel);
    bind_ref(m, "exit_panel", exit_panel);
    bind_ref(m, "bus_selection_panel", room);
    bind_ref(m, "mode_panel", mode);
    bind_ref(m, "pick_level", *pick);
    bind_ref(m, "parking_level", *parking);
    bind_ref(m, "loading_panel", loading);
    bind_ref(m, "ad_loading_panel", ad_loading);
    bind_ref(m, "loading_bar", bar);
    bind_ref(m, "onbtn", at("Canvas/main/sound_on"));
    bind_ref(m, "offbtn", at("Canvas/main/sound_off"));
    bind_ref(m, "btnclickl", at("menu/click"));
    bind_ref(m, "rc", cam);
    bind_ref(m, "leftbtn", at("Canvas/showroom/left"));
    bind_ref(m, "rightbtn", at("Canvas/showroom/right"));
    bind_ref(m, "buybtn", at("Canvas/showroom/buy"));
    bind_ref(m, "lockimg", at("Canvas/showroom/lock"));
    bind_ref(m, "price_txt", at("Canvas/showroom/price"));
    bind_ref(m, "mat1", *rt.assets().find("mat1"));
    for (int i = 1; i <= 6; ++i)
        bind_ref(m, "t" + std::to_string(i), *rt.assets().find("bus_paint" + std::to_string(i)));
    bind_ref(m, "sorry_txt", at("Canvas/showroom/sorry"));
    bind_ref(m, "puchased_txt", at("Canvas/showroom/purchased"));
    bind_ref(m, "error_sound", at("menu/error"));
    bind_ref(m, "unlock_sound", at("menu/unlock"));
    bind_ref(m, "txt1", at("Canvas/main/coins/value"));
    bind_ref(m, "txt", at("Canvas/showroom/coins/value"));
    bind_ref(m, "reward_panel", offer);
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
                                  [](Runtime& rt, const std::string& name, int index) {
                                      auto s = std::make_unique<Scene>(rt, name, index);
                                      if (name == "mainmanu") build_menu(*s, rt);
                                      if (name == "gameplay") build_gameplay(*s, rt);
                                      return s;
                                  });
    Runtime& rt = *app.runtime;
    rt.set_setting("store_url", kStoreUrl);
    rt.set_setting("privacy_url", kPrivacyUrl);
    for (int i = 1; i <= 6; ++i) {
        Texture& t = add_asset<Texture>(rt, "bus_paint" + std::to_string(i));
        t.color = {0.15f * static_cast<float>(i), 0.5f, 0.2f, 1};
        bus_textures[i - 1] = &t;
    }
    mat1 = &add_asset<Material>(rt, "mat1");
    mat1->set_main_texture(bus_textures[0]);
    AnimationClip& clip = add_asset<AnimationClip>(rt, "menu_loading_bar");
    clip.length = 7;
    clip.tracks.push_back({"", "scale", {{0, {0, 1, 1}}, {7, {1, 1, 1}}}});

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
