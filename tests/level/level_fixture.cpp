/*
 * Builds the small game world that the level tests play in and gives them the means to drive it.
 * The constructor sets up a runtime whose scene builder puts the ad service into the start scene
 * and fills the gameplay scene through build_level, which creates the objects first and then links
 * references and button handlers by name. A test calls enter first, since that boots the runtime,
 * sets the shared menu choices and loads the level; after that it taps controls, runs frames and
 * looks objects up by path. Shared state is global, so it is reset on both construction and
 * destruction.
 */
#include "level/level_fixture.h"

#include <map>

#include "ads/ads_manager.h"
#include "level/gameplay.h"
#include "level/hold_button.h"
#include "level/spoin.h"
#include "level/wiring.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/haptics.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "road/steering_wheel.h"
#include "state/shared_state.h"
#include "vehicle/bus_design.h"

namespace cb::test {

// Spawn points stand in rows, 20 m apart along x: level 1 at -90, level 10 at 90. The pk row lies
// at z 100, the pr row at -100 and the relocation markers at 160, so a position tells which kind
// of marker placed the bus.
Vec3 pk_spawn(int level) {
    return {-110.0f + 20.0f * static_cast<float>(level), 0, 100};
}
Vec3 pr_spawn(int level) {
    return {-110.0f + 20.0f * static_cast<float>(level), 0, -100};
}
Vec3 relocation_marker(int k) {
    return {-130.0f + 20.0f * static_cast<float>(k), 0, 160};
}

namespace {

// Fields that name something other than the object of the same name.
const std::map<std::string, std::string, std::less<>> kAliases = {
    {"torq", "Bus"},        {"strt", "Bus"},
    {"carspeed", "Bus"},    {"trb", "Bus"},
    {"myplayer", "Bus"},    {"sb", "Bus"},
    {"Car", "Bus"},         {"bus", "Bus"},
    {"target", "Bus"},      {"camm", "rc_camera"},
    {"cammm", "in_camera"}, {"g", "gear"},
    {"img", "gear_img"},    {"Wheel", "steering_wheel"},
};

GameObject& make(Scene& s, GameObject* parent, std::string name, bool active = true) {
    GameObject& o = s.create_object(std::move(name), parent);
    o.set_active(active);
    return o;
}

Rect& rect(Scene& s, GameObject& o, Vec2 anchor, Vec2 position, Vec2 size) {
    Rect& r = s.add<Rect>(o);
    // Both anchors at one point make size the full extent; panel spreads them to the corners with
    // size zero to cover its whole parent.
    r.anchor_min = r.anchor_max = anchor;
    r.position = position;
    r.size = size;
    return r;
}

// A button at `position` from the bottom left, bound to a handler of gameplay.
GameObject& button(Scene& s, GameObject* parent, std::string name, Vec2 position,
                   const char* handler, bool active = true) {
    GameObject& o = make(s, parent, std::move(name), active);
    rect(s, o, {0, 0}, position, {90, 60});
    s.add<Image>(o);
    Button& b = s.add<Button>(o);
    // Just the name is recorded here. The second pass of build_level fills in the target and the
    // call once gameplay exists; with a null handler the button has no bindings.
    if (handler) b.on_click.push_back({nullptr, std::string("gameplay.") + handler, {}});
    return o;
}

GameObject& panel(Scene& s, GameObject* parent, std::string name) {
    GameObject& o = make(s, parent, std::move(name), false);
    Rect& r = s.add<Rect>(o);
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 1};
    r.size = {0, 0};
    s.add<Image>(o);
    return o;
}

GameObject& sound(Scene& s, GameObject* parent, std::string name, bool while_shown = false) {
    // Sounds made with while_shown start hidden, so that showing the object is what starts them.
    GameObject& o = make(s, parent, std::move(name), !while_shown);
    AudioSource& a = s.add<AudioSource>(o);
    if (while_shown) {
        // A sound that plays while its object is shown.
        struct Setter final : FieldVisitor {
            void visit(std::string_view n, FieldRef ref) override {
                if (n == "play_on_enable" || n == "loop") *std::get<bool*>(ref) = true;
            }
        } set;
        a.fields(set);
    }
    return o;
}

// A marker stands where the bus's centre of mass goes for its origin to be on `road`.
void marker_at(GameObject& m, Vec3 road, float yaw) {
    BusDesign d = BusDesign::city_bus();
    Quat q = Quat::angle_axis(yaw, Vec3::up());
    // The offset is turned with the marker: at yaw 90 the bus's forward axis is +X, so com_z_m
    // shifts the marker along x and not z.
    m.transform().set_position(road + q * Vec3{0, d.com_height_m, d.com_z_m});
    m.transform().set_rotation(q);
}

GameObject& camera(Scene& s, GameObject* parent, std::string name, bool active) {
    GameObject& o = make(s, parent, std::move(name), active);
    o.set_tag("MainCamera");
    s.add<Camera>(o);
    return o;
}

}  // namespace

LevelFixture::LevelFixture() {
    // Globals outlive a fixture, so they are cleared before the runtime can read them.
    reset_shared_state();
    AdsManager::instance = nullptr;
    RuntimeServices services;
    services.store = &store;
    services.consent = &consent;
    runtime = std::make_unique<Runtime>(std::vector<std::string>{"start", "mainmanu", "gameplay"},
                                        services,
                                        [this](Runtime& rt, const std::string& name, int index) {
                                            auto s = std::make_unique<Scene>(rt, name, index);
                                            ++loads;
                                            if (name == "start") {
                                                GameObject& o = s->create_object("admanager");
                                                // Hidden so that the ad service does not start with
                                                // the scene; enter shows it once.
                                                o.set_active(false);
                                                s->add<AdsManager>(o);
                                            } else if (name == "gameplay") {
                                                build_level(*s);
                                            }
                                            return s;
                                        });
    // The simulated SDK runs on the runtime's clock, so the runtime must exist first. It is
    // therefore created without an SDK, and the services are handed over a second time when the
    // SDK is ready.
    ads = std::make_unique<SimAdSdk>(runtime->time(), ad_settings);
    services.ad_sdk = ads.get();
    services.pump = [this] { ads->update(); };
    runtime->set_services(services);

    // Assets go in before a scene is loaded, because build_level looks the skies up by these
    // names.
    AssetLibrary& lib = runtime->asset_library();
    auto add = [&lib](std::unique_ptr<Asset> a, const char* n) {
        a->set_name(n);
        lib.add(std::move(a));
    };
    add(std::make_unique<Material>(), "floor_mat");
    for (const char* n : {"ftexture1", "ftexture2", "ftexture3", "ftexture4", "city_ground"})
        add(std::make_unique<Texture>(), n);
    for (const char* n : {"s1", "s2", "s3", "gear_none"}) add(std::make_unique<Sprite>(), n);
    for (const char* n : {"sky_dim", "sky_day", "sky_parking", "sky_evening"})
        add(std::make_unique<SkyMaterial>(), n);
    lib.get<Material>("floor_mat")->set_main_texture(lib.get<Texture>("city_ground"));
}

LevelFixture::~LevelFixture() {
    // The runtime goes first: its services hold a bare pointer to the SDK and a pump that calls
    // it.
    runtime.reset();
    ads.reset();
    reset_shared_state();
    AdsManager::instance = nullptr;
}

void LevelFixture::build_level(Scene& s) {
    // Ground and the bus.
    GameObject& ground = make(s, nullptr, "ground");
    // One metre thick and centred at -0.5, so the surface lies at y 0, the road height of the
    // markers.
    ground.transform().set_position({0, -0.5f, 0});
    s.add<BoxCollider>(ground).set_size({800, 1, 800});

    GameObject& bus = make(s, nullptr, "Bus");
    bus.set_tag("Player");
    // The object's own position is its centre of mass, so the bus is placed like a marker, with
    // its origin on the road.
    marker_at(bus, {0, 0, 0}, 0);
    s.add<RigidBody>(bus);
    {
        struct Mass final : FieldVisitor {
            void visit(std::string_view n, FieldRef ref) override {
                if (n == "mass") *std::get<float*>(ref) = 12000;
            }
        } m;
        bus.get_component<RigidBody>()->fields(m);
    }
    BoxCollider& hull = s.add<BoxCollider>(bus);
    hull.set_size({2.55f, 2.85f, 12});
    s.add<BusController>(bus);
    s.add<gameplay>(bus);
    s.add<Haptics>(bus);
    make(s, &bus, "head_light", false);
    make(s, &bus, "left_ind_light", false);
    make(s, &bus, "right_ind_light", false);
    sound(s, &bus, "ind_sound", true);
    GameObject& mirror = camera(s, &bus, "cam_cube", false);
    // The camera helper tags what it makes MainCamera; the mirror view must not be picked as the
    // main camera.
    mirror.set_tag("Untagged");
    mirror.transform().set_local_position({0, 2.8f, 5.5f});
    mirror.transform().set_local_euler({0, 180, 0});

    GameObject& rc = camera(s, nullptr, "rc_camera", true);
    s.add<FollowCamera>(rc);
    GameObject& in = camera(s, nullptr, "in_camera", false);
    s.add<InsideCamera>(in);
    GameObject& last = camera(s, nullptr, "last_camera", false);
    s.add<FollowCamera>(last);

    // Sounds.
    GameObject& sounds = make(s, nullptr, "sounds");
    for (const char* n : {"busstart", "brake", "horn_sound", "anu", "button_click",
                          "turnleft_sound", "turnright_sound", "beep_sound"})
        sound(s, &sounds, n);
    sound(s, &sounds, "alarm_sound", true);
    sound(s, &sounds, "parkingend_sound", true);

    // Environment.
    for (auto [n, on] : {std::pair{"m_env", true},
                         {"new_env", false},
                         {"car2", true},
                         {"motor_cars", false},
                         {"motor_cars2", false},
                         {"city", true},
                         {"floor_cube", true},
                         {"mountains", true},
                         {"trafic", true},
                         {"stooop", false},
                         {"particals", false},
                         {"fire_works", false},
                         {"passenger", false}})
        make(s, nullptr, n, on);
    GameObject& levels = make(s, nullptr, "levels");
    // The levels start hidden but can be found by path, such as levels/pr_level2, so a build hook
    // can hang its own objects under one.
    for (int i = 1; i <= 10; ++i) {
        make(s, &levels, "pk_level" + std::to_string(i), false);
        make(s, &levels, "pr_level" + std::to_string(i), false);
    }
    GameObject& markers = make(s, nullptr, "markers");
    for (int i = 1; i <= 10; ++i) {
        marker_at(make(s, &markers, "pk_sp" + std::to_string(i)), pk_spawn(i), 0);
        marker_at(make(s, &markers, "pr_sp" + std::to_string(i)), pr_spawn(i), 90);
    }
    for (int k = 1; k <= 12; ++k)
        marker_at(make(s, &markers, "sp" + std::to_string(k)), relocation_marker(k), 0);
    marker_at(make(s, &markers, "re"), kRespawn, -90);
    GameObject& spawner = make(s, nullptr, "spawn");
    spoin& sp = s.add<spoin>(spawner);
    AssetLibrary& lib = runtime->asset_library();
    sp.skybox1 = {lib.get<SkyMaterial>("sky_dim"), lib.get<SkyMaterial>("sky_day"),
                  lib.get<SkyMaterial>("sky_parking"), lib.get<SkyMaterial>("sky_evening")};

    // The in-level interface. The orbit pad lies behind every control.
    GameObject& canvas = make(s, nullptr, "Canvas");
    s.add<Canvas>(canvas);
    GameObject& canvs = make(s, &canvas, "canvs");
    GameObject& pad = make(s, &canvs, "orbit_pad");
    // Positions below are in units of a 1280 by 720 screen, measured from the bottom left unless
    // another anchor is given.
    rect(s, pad, {0.5f, 0.5f}, {0, 0}, {1280, 720});
    s.add<Image>(pad);
    s.add<OrbitPad>(pad);

    GameObject& group = make(s, &canvs, "canGroup");
    MobileControls& mc = s.add<MobileControls>(group);
    (void)mc;
    GameObject& pedals = make(s, &group, "pedals");
    for (auto [n, x] : {std::pair{"throttle_pedal", 1180.0f},
                        {"brake_pedal", 1060.0f},
                        {"handbrake_button", 940.0f}}) {
        GameObject& p = make(s, &pedals, n);
        rect(s, p, {0, 0}, {x, 90}, {100, 140});
        s.add<Image>(p);
        s.add<DriveButton>(p);
    }
    GameObject& buttons = make(s, &group, "buttons", false);
    for (auto [n, x] : {std::pair{"left_button", 90.0f}, {"right_button", 230.0f}}) {
        GameObject& p = make(s, &buttons, n);
        rect(s, p, {0, 0}, {x, 110}, {110, 110});
        s.add<Image>(p);
        s.add<DriveButton>(p);
    }
    GameObject& wheel = make(s, &group, "steering_wheel");
    rect(s, wheel, {0, 0}, {200, 180}, {260, 260});
    s.add<Image>(wheel);
    s.add<SteeringWheel>(wheel);
    // Shares its place with the steering wheel, so the two are not meant to be shown together.
    GameObject& stick = make(s, &group, "joystick", false);
    rect(s, stick, {0, 0}, {200, 180}, {240, 240});
    s.add<Image>(stick);
    s.add<Joystick>(stick);

    GameObject& gear = make(s, &canvs, "gear");
    rect(s, gear, {0, 0}, {820, 120}, {70, 210});
    s.add<Image>(gear);
    s.add<GearLever>(gear);
    // The lever is a button as well: one tap sets the gear by its height and calls ongear_change
    // for the picture.
    s.add<Button>(gear).on_click.push_back({nullptr, "gameplay.ongear_change", {}});
    GameObject& gear_img = make(s, &canvs, "gear_img");
    rect(s, gear_img, {0, 0}, {820, 280}, {60, 60});
    s.add<Image>(gear_img).raycast_target = false;

    button(s, &canvs, "start_button", {640, 360}, "startbus");
    make(s, &canvs, "arrow_start", false);
    button(s, &canvs, "brake_button", {1060, 260}, "breek");
    // No click handler: the horn needs press and release as separate events, which HoldButton
    // delivers to gameplay.
    GameObject& horn = button(s, &canvs, "horn_button", {60, 620}, nullptr);
    HoldButton& hb = s.add<HoldButton>(horn);
    hb.target = &bus;
    hb.on_press = "gameplay.horndown";
    hb.on_release = "gameplay.hornup";
    button(s, &canvs, "anu_button", {160, 620}, "annucement");
    button(s, &canvs, "left_ind_button", {260, 620}, "leftind");
    button(s, &canvs, "right_ind_button", {360, 620}, "rightind");
    button(s, &canvs, "headlight_button", {460, 620}, "headlights");
    // Hidden at the start because the outside camera is the active one.
    button(s, &canvs, "mirror_button", {560, 620}, "mirror", false);
    button(s, &canvs, "camera_button", {660, 620}, "switchcamera");
    button(s, &canvs, "control_button", {760, 620}, "controlchange");
    button(s, &canvs, "re_button", {860, 620}, "re_born");
    button(s, &canvs, "coins_button", {1120, 660}, "reward_panel_on");
    button(s, &canvs, "Door_Buttonnn", {960, 620}, nullptr);
    button(s, &canvs, "bt", {1060, 620}, nullptr);
    GameObject& label = make(s, &canvs, "levelno_txt");
    rect(s, label, {0.5f, 1}, {0, -40}, {200, 50});
    s.add<Label>(label).text = "1";
    GameObject& chances = make(s, &canvs, "chance_img", false);
    rect(s, chances, {1, 1}, {-200, -40}, {120, 50});
    GameObject& fail = make(s, &chances, "fail_txt");
    rect(s, fail, {0.5f, 0.5f}, {0, 0}, {60, 40});
    s.add<Label>(fail).text = "3";
    make(s, &canvs, "parking_m");

    // Pausing stays possible while the interface is hidden for a completion.
    button(s, &canvas, "pause_button", {1220, 660}, "pause");

    // Panels over the interface, in the order they stack.
    GameObject& pp = panel(s, &canvas, "passenger_panel");
    button(s, &pp, "ok", {640, 200}, "btnok");
    GameObject& pk = panel(s, &canvas, "pk_cmpltpanel");
    button(s, &pk, "next", {740, 200}, "pk_nxtlevel");
    button(s, &pk, "again", {640, 200}, "restart");
    button(s, &pk, "home", {540, 200}, "gametomain");
    GameObject& pr = panel(s, &canvas, "pr_cmpltpanel");
    button(s, &pr, "next", {740, 200}, "pr_nxtlevel");
    button(s, &pr, "again", {640, 200}, "restart");
    button(s, &pr, "home", {540, 200}, "gametomain");
    GameObject& failed = panel(s, &canvas, "pr_failpanel");
    button(s, &failed, "again", {640, 200}, "restart");
    button(s, &failed, "home", {540, 200}, "gametomain");
    GameObject& paused = panel(s, &canvas, "pausepanel");
    button(s, &paused, "resume", {740, 200}, "resume");
    button(s, &paused, "again", {640, 200}, "restart");
    button(s, &paused, "home", {540, 200}, "gametomain");
    GameObject& offer = panel(s, &canvas, "reward_panel");
    button(s, &offer, "watch", {700, 260}, "reward_coins");
    button(s, &offer, "close", {580, 260}, "reward_panel_off");
    panel(s, &canvas, "ad_loading_panel");
    panel(s, &canvas, "loading_pnl");

    // Test additions go in before the second pass, so their references and buttons are linked as
    // well. A button binding added here has to name a gameplay handler, or the check below fails.
    if (build) build(s);

    // Second pass, as the loader does: references by name, and button handlers.
    auto object = [&s](const std::string& field) -> GameObject* {
        auto it = kAliases.find(field);
        const std::string& n = it == kAliases.end() ? field : it->second;
        // The first object with the name wins, in scene order. Names such as again and home occur
        // in several panels, so a field named like that would get the first of them. An unknown
        // name gives null.
        for (auto& o : s.objects())
            if (o->name() == n) return o.get();
        return nullptr;
    };
    auto asset = [&lib](const std::string& n) { return lib.find(n); };
    for (Behaviour* b : s.behaviours()) {
        // HoldButton keeps the target and handlers set above instead of being matched by field
        // name.
        if (b->type_name() == "AdsManager" || b->type_name() == "HoldButton") continue;
        Wiring w(b->type_name(), object, asset);
        b->fields(w);
    }
    gameplay& g = *bus.get_component<gameplay>();
    for (auto& o : s.objects())
        if (auto* b = o->get_component<Button>())
            for (auto& binding : b->on_click) {
                struct Finder final : HandlerVisitor {
                    Finder(Behaviour* owner, std::string w)
                        : HandlerVisitor(owner), want(std::move(w)) {}
                    void handler(std::string_view n, std::function<void()> call) override {
                        if ("gameplay." + std::string(n) == want) found = std::move(call);
                    }
                    std::string want;
                    std::function<void()> found;
                } finder(&g, binding.handler);
                // Gameplay offers its handlers one after another; the finder puts "gameplay."
                // before the name and compares it with the binding, so pause matches
                // gameplay.pause, and keeps the call. A misspelt name is reported while the level
                // is built, not when a test taps.
                g.handlers(finder);
                EXPECT_TRUE(finder.found) << binding.handler;
                binding.target = &bus;
                binding.call = std::move(finder.found);
            }
}

void LevelFixture::enter(int mode, int level) {
    // Boots on the first call; a later enter goes straight to loading another level with the same
    // ad service.
    if (!service_made_) {
        runtime->start();
        runtime->scene().find("admanager")->set_active(true);
        frames(1);
        service_made_ = true;
    }
    // The menu's first frame and level button.
    mainmanu_shared::forbus = 1;
    mainmanu_shared::reward_coins_count = 1;
    mainmanu_shared::formode = mode;
    // The level number goes to the mode's own field and the other gets 0: enter(2, 2) leaves
    // pk_levelno at 0 and pr_levelno at 2.
    mainmanu_shared::pk_levelno = mode == 1 ? level : 0;
    mainmanu_shared::pr_levelno = mode == 2 ? level : 0;
    runtime->load("gameplay");
    frames(2);  // the load happens at the end of the first, the level's first frame is the next
}

void LevelFixture::frames(int n) {
    for (int i = 0; i < n; ++i) runtime->frame(1.0 / 60);
}

void LevelFixture::run_for(double seconds) {
    // The nanosecond absorbs rounding in the summed frame times, so 1 second is 60 frames and not
    // 61. Other lengths round up to a whole frame. Real time is used because it goes on while the
    // level is paused.
    double end = runtime->time().real_time() + seconds - 1e-9;
    while (runtime->time().real_time() < end) runtime->frame(1.0 / 60);
}

// The condition is asked before each frame, so one already met runs none, and once more at the
// end, so one met by the last frame counts. False means the time ran out first.
bool LevelFixture::run_until(const std::function<bool()>& done, double seconds) {
    double end = runtime->time().real_time() + seconds - 1e-9;
    while (!done() && runtime->time().real_time() < end) runtime->frame(1.0 / 60);
    return done();
}

GameObject& LevelFixture::at(std::string_view path) {
    GameObject* o = runtime->scene().find(path);
    if (!o) {
        // The failure names the path in the test report; the throw is needed because there is no
        // object to return a reference to.
        ADD_FAILURE() << "no object at " << path;
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *o;
}

namespace {
Vec2 point_in(GameObject& o, Vec2 screen, Vec2 where) {
    Rect2 r = EventSystem::screen_rect(*o.get_component<Rect>(), screen);
    // The fraction counts from the bottom left of the rectangle: for one starting at y 15 and 210
    // high, 0.9 gives 15 + 189 = 204.
    return {r.min.x + r.size().x * where.x, r.min.y + r.size().y * where.y};
}
}  // namespace

void LevelFixture::press(std::string_view path, Vec2 where) {
    runtime->pointer_down(0, point_in(at(path), runtime->input_state().screen, where));
    runtime->dispatch_input();
}

void LevelFixture::release(std::string_view path, Vec2 where) {
    runtime->pointer_up(0, point_in(at(path), runtime->input_state().screen, where));
    runtime->dispatch_input();
}

void LevelFixture::tap(std::string_view path, Vec2 where) {
    press(path, where);
    release(path, where);
    // The click has been dispatched by now; the frame lets what it started take effect before the
    // test looks.
    frames(1);
}

// Looked up afresh on each call, because a reload replaces the scene and its objects. References
// kept across enter or a restart would dangle.
gameplay& LevelFixture::level() {
    return *at("Bus").get_component<gameplay>();
}
spoin& LevelFixture::spawn() {
    return *at("spawn").get_component<spoin>();
}
BusController& LevelFixture::bus() {
    return *at("Bus").get_component<BusController>();
}
GameObject& LevelFixture::bus_object() {
    return at("Bus");
}
SteeringWheel& LevelFixture::wheel() {
    return *at("Canvas/canvs/canGroup/steering_wheel").get_component<SteeringWheel>();
}
MobileControls& LevelFixture::controls() {
    return *at("Canvas/canvs/canGroup").get_component<MobileControls>();
}

void LevelFixture::place_bus(Vec3 p, float yaw) {
    Transform& t = bus_object().transform();
    Quat q = Quat::angle_axis(yaw, Vec3::up());
    // p is where the bus's origin goes on the road; the object itself sits at the centre of mass,
    // so its position is worked out for the new heading.
    t.set_position(bus().object_position_for(p, q));
    t.set_rotation(q);
    // Without this the bus would carry its old speed away from the new place.
    bus_object().get_component<RigidBody>()->set_velocity({});
}

bool LevelFixture::playing(std::string_view path) {
    // An object without an AudioSource counts as silent; a missing object fails in at.
    auto* a = at(path).get_component<AudioSource>();
    return a && a->is_playing();
}

GameObject& LevelFixture::volume(Scene& s, GameObject* parent, std::string name, std::string tag,
                                 Vec3 at, Vec3 size) {
    GameObject& o = make(s, parent, std::move(name));
    o.set_tag(std::move(tag));
    o.transform().set_position(at);
    BoxCollider& c = s.add<BoxCollider>(o);
    c.set_size(size);
    // A trigger reports contact without stopping the bus; obstacle builds the same box solid.
    c.set_trigger(true);
    return o;
}

GameObject& LevelFixture::obstacle(Scene& s, GameObject* parent, std::string name, std::string tag,
                                   Vec3 at, Vec3 size) {
    GameObject& o = make(s, parent, std::move(name));
    o.set_tag(std::move(tag));
    o.transform().set_position(at);
    s.add<BoxCollider>(o).set_size(size);
    return o;
}

}  // namespace cb::test
