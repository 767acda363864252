/*
 * Runs the script commands that play a level (entering it, driving, shifting, changing speed,
 * reaching a volume or an obstacle, turning the wheel) and the checks on the state they leave.
 * Objects are looked up by type in the live scenes through the LevelCommandHost, and whatever is
 * missing ends the command with a LevelCommandFailure that starts with the line's own text.
 * Commands that need time wait on the host's frames and then test whether the app still exists.
 * Words are read by index with no length test here, so a line must have passed its parse check
 * first.
 */
#include "app/script/level_commands.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "ads/ads_manager.h"
#include "app/core/app.h"
#include "app/core/field_access.h"
#include "engine/event_system.h"
#include "engine/physics_world.h"
#include "engine/runtime.h"
#include "flow/startgamee.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "road/steering_wheel.h"
#include "state/shared_state.h"

namespace cb {

namespace {

// Half the length of the bus and how far its front goes past a volume's centre when the
// script puts it into the volume, and the gap to an obstacle before the bus drives into it.
constexpr float kHalfLength = 6;
constexpr float kIntoVolume = 1;
constexpr float kApproachGap = 1.5f;
constexpr float kApproachKmh = 8;
// In seconds; at 60 frames per second hit_obstacle waits at most 300 frames.
constexpr double kHitTimeout = 5;
// Differs from pointer 0, which gear() taps with, so a gear can be changed while the wheel is
// held.
constexpr int kWheelPointer = 7;

// Never returns, which is why the_bus and sound_of can end a path with it and need no return value
// there.
[[noreturn]] void fail(const ScriptCommand& c, const std::string& why) {
    throw LevelCommandFailure{c.text + ": " + why};
}

// A stream prints six significant digits and no trailing zeros: 8 gives "8", 12.3456789 gives
// "12.3457". A failed check can therefore show a value that looks equal to its limit.
std::string format_number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

App& app_of(LevelCommandHost& h, const ScriptCommand& c) {
    App* app = h.app();
    if (!app) fail(c, "the app has quit");
    return *app;
}

// Ask this after every wait on frames, before any reference from before the wait is used: the app
// may have quit meanwhile.
bool alive(LevelCommandHost& h) {
    return h.app() != nullptr;
}

Runtime& runtime_of(LevelCommandHost& h, const ScriptCommand& c) {
    return app_of(h, c).runtime();
}

// The pointers are not owned and come in scene order, then object order, then component order.
// Callers that take the first or last entry depend on that order.
template <class T>
std::vector<T*> live_components(Runtime& rt) {
    std::vector<T*> out;
    for (Scene* s : rt.live_scenes())
        for (auto& o : s->objects()) {
            if (o->destroyed() || !o->active_in_hierarchy()) continue;
            for (auto* c : o->get_components<T>())
                if (c->enabled()) out.push_back(c);
        }
    return out;
}

// Two buses are an error rather than a pick, because a command on the wrong one would give
// misleading results.
BusController& the_bus(LevelCommandHost& h, const ScriptCommand& c) {
    auto all = live_components<BusController>(runtime_of(h, c));
    if (all.empty()) fail(c, "no active bus (BusController) in the running scene");
    if (all.size() > 1)
        fail(c, std::to_string(all.size()) + " active buses; the command needs one");
    return *all.front();
}

// Drops the height so that distances and directions are measured on the ground plane.
Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

// The heading of the bus as a turn about the vertical only.
Quat yaw_of(const BusController& bus) {
    Vec3 f = flat(bus.heading() * Vec3::forward()).normalized();
    // A heading straight up or down has no ground direction left, so a fixed one stands in. With
    // atan2(x, z), a heading along +z gives 0 degrees and one along +x gives 90.
    if (f.sqr_length() == 0) f = Vec3::forward();
    return Quat::angle_axis(std::atan2(f.x, f.z) * kRadToDeg, Vec3::up());
}

// Puts the bus's origin at `road` facing `q`; the bus keeps its velocity, unless `kmh` gives
// a new speed along its heading.
void place(BusController& bus, Vec3 road, Quat q, std::optional<float> kmh) {
    Transform& t = bus.transform();
    // The object's position is worked out from the new rotation, not the present one, since `road`
    // is where the bus's origin must end up.
    t.set_position(bus.object_position_for(road, q));
    t.set_rotation(q);
    if (!kmh) return;
    if (auto* body = bus.game_object().get_component<RigidBody>()) {
        // From km/h to m/s: 8 km/h becomes about 2.22 m/s.
        body->set_velocity(q * Vec3::forward() * (*kmh / 3.6f));
        // Left-over spin would turn the bus off the line it was just given.
        body->set_angular_velocity({});
    }
}

Vec3 collider_centre(const Collider& c) {
    return c.transform().transform_point(c.center());
}

// How far a box collider reaches from its centre along the direction `d`.
float reach_along(const Collider& c, Vec3 d) {
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    // A collider that is not a box is taken as a unit cube under its object's scale, so its reach
    // is only an estimate.
    Vec3 half = (box ? box->size() : Vec3{1, 1, 1}) * c.transform().lossy_scale() * 0.5f;
    Quat q = c.transform().rotation();
    // Sums each half side's share along `d`, which must have length 1. Half sides of 1 and 2 on
    // the ground, met at 45 degrees, reach 0.71 + 1.41 = 2.12.
    return std::abs(half.x * dot(q * Vec3::right(), d)) +
           std::abs(half.y * dot(q * Vec3::up(), d)) +
           std::abs(half.z * dot(q * Vec3::forward(), d));
}

// The nearest active collider tagged `tag` that is (or is not) a trigger.
Collider* nearest_tagged(Runtime& rt, const std::string& tag, bool trigger, Vec3 from) {
    // Stays null when nothing matches, which callers must test. The distance goes to the
    // collider's centre, not its surface, and on a tie the first one found stays.
    Collider* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (Collider* col : live_components<Collider>(rt)) {
        if (col->is_trigger() != trigger || !col->game_object().compare_tag(tag)) continue;
        float d = distance(flat(collider_centre(*col)), flat(from));
        if (d < best_d) {
            best_d = d;
            best = col;
        }
    }
    return best;
}

// Frames until at least one physics step has run at the script's frame rate.
long frames_for_a_step(int fps) {
    // Frames in 0.02 s, rounded up, plus one to spare: 60 fps gives 2 + 1 = 3, 200 fps gives 4 + 1
    // = 5. Low rates still wait 2 frames.
    return std::max(2L, std::lround(std::ceil(0.02 * fps)) + 1);
}

Task enter_level(LevelCommandHost& h, const ScriptCommand& c) {
    const bool pick = c.words[1] == "pk";
    const int n = static_cast<int>(script_number(c.words[2]));
    // The app must be started before its runtime is used below.
    app_of(h, c).start();
    Runtime& rt = runtime_of(h, c);
    if (!AdsManager::instance) {
        // As the start screen does: its hidden service object is shown.
        if (rt.active_name() != "start") {
            rt.load("start");
            co_await h.frames(1);
            if (!alive(h)) fail(c, "the app quit while loading \"start\"");
        }
        startgamee* screen = nullptr;
        for (auto* b : live_components<startgamee>(rt)) screen = b;
        if (!screen) fail(c, "the \"start\" scene has no startgamee to create the ad service with");
        screen->admanager->set_active(true);
        co_await h.frames(1);
        if (!alive(h)) fail(c, "the app quit while creating the ad service");
    }
    // As the menu does on its first frame and at a level button.
    mainmanu_shared::forbus = 1;
    mainmanu_shared::reward_coins_count = 1;
    // These must be set before the load, so the level finds them on its first frame. `pk` with 3
    // gives mode 1 and levels 3 and 0; the other word gives mode 2 and levels 0 and 3.
    mainmanu_shared::formode = pick ? 1 : 2;
    mainmanu_shared::pk_levelno = pick ? n : 0;
    mainmanu_shared::pr_levelno = pick ? 0 : n;
    runtime_of(h, c).load("gameplay");
    // The load happens at the end of the first frame; the level's first frame is the second.
    co_await h.frames(2);
    if (!alive(h)) fail(c, "the app quit while loading \"gameplay\"");
}

Task drive(LevelCommandHost& h, const ScriptCommand& c) {
    const float throttle = static_cast<float>(script_number(c.words[1]));
    const float steer = static_cast<float>(script_number(c.words[2]));
    const double seconds = script_number(c.words[3]);
    // Called only for its failure: without exactly one bus the command stops before it touches an
    // axis.
    the_bus(h, c);
    // The game controller's axes: they drive in every control scheme.
    auto& axes = runtime_of(h, c).input_state().axes;
    // One signed number feeds two axes: -0.5 gives throttle 0 and brake 0.5.
    axes["Throttle"] = std::max(0.0f, throttle);
    axes["Brake"] = std::max(0.0f, -throttle);
    axes["Horizontal"] = steer;
    // The axes keep their values while this waits: 1.5 s at 60 fps is 90 frames.
    co_await h.frames(std::lround(seconds * h.fps));
    if (!alive(h)) co_return;
    // Looked up again after the wait, then zeroed so the input does not carry on into the next
    // command.
    auto& after = runtime_of(h, c).input_state().axes;
    after["Throttle"] = 0;
    after["Brake"] = 0;
    after["Horizontal"] = 0;
}

// Taps the lever's zone of the gear through the event system, as a finger would.
void gear(LevelCommandHost& h, const ScriptCommand& c) {
    const std::string& g = c.words[1];
    auto levers = live_components<GearLever>(runtime_of(h, c));
    if (levers.empty()) fail(c, "no active gear lever (GearLever)");
    Rect* rect = levers.front()->game_object().get_component<Rect>();
    if (!rect) fail(c, "the gear lever has no screen rectangle");
    Runtime& rt = runtime_of(h, c);
    Rect2 r = EventSystem::screen_rect(*rect, rt.input_state().screen);
    // The middle of the upper, centre or lower third, counted from min.y. On a rectangle 300 high
    // that is 250 for D, 150 for N and 50 for any other gear.
    float at = g == "D" ? 5.0f / 6 : g == "N" ? 0.5f : 1.0f / 6;
    Vec2 p{r.center().x, r.min.y + r.size().y * at};
    // Press and release are dispatched separately, so each is handled as its own event.
    rt.pointer_down(0, p);
    rt.dispatch_input();
    rt.pointer_up(0, p);
    rt.dispatch_input();
}

Task enter_volume(LevelCommandHost& h, const ScriptCommand& c) {
    BusController& bus = the_bus(h, c);
    const std::string& tag = c.words[1];
    Collider* v = nearest_tagged(runtime_of(h, c), tag, true, bus.origin());
    if (!v) fail(c, "no active trigger volume tagged \"" + tag + "\"");
    Quat q = yaw_of(bus);
    Vec3 target = collider_centre(*v);
    // Keeps the bus's own height. With the volume at z 100 and the bus facing +z, the origin goes
    // to z 95 and the front to z 101.
    Vec3 road{target.x, bus.origin().y, target.z};
    // The front of the bus goes just past the volume's centre: inside even a small volume,
    // with the rest of the bus on the side it came from.
    place(bus, road - q * Vec3::forward() * (kHalfLength - kIntoVolume), q, std::nullopt);
    // The overlap is only noticed by a physics step, so the next command must not run before one
    // has passed.
    co_await h.frames(frames_for_a_step(h.fps));
}

Task hit_obstacle(LevelCommandHost& h, const ScriptCommand& c) {
    BusController& bus = the_bus(h, c);
    const std::string& tag = c.words[1];
    Runtime& rt = runtime_of(h, c);
    Collider* o = nearest_tagged(rt, tag, false, bus.origin());
    if (!o) fail(c, "no active obstacle tagged \"" + tag + "\"");
    Vec3 centre = collider_centre(*o);
    // Points from the bus to the obstacle, so the bus is hit from the side it is already on;
    // standing exactly over the centre, it uses its heading instead.
    Vec3 d = flat(centre - bus.origin()).normalized();
    if (d.sqr_length() == 0) d = flat(bus.heading() * Vec3::forward()).normalized();
    Quat q = Quat::angle_axis(std::atan2(d.x, d.z) * kRadToDeg, Vec3::up());
    // For an obstacle reaching 1 towards the bus this is 1 + 6 + 1.5 = 8.5 from its centre, which
    // leaves a gap of 1.5 before the front.
    float back = reach_along(*o, d) + kHalfLength + kApproachGap;
    Vec3 road{centre.x - d.x * back, bus.origin().y, centre.z - d.z * back};
    place(bus, road, q, kApproachKmh);
    Collider* hull = bus.game_object().get_component<Collider>();
    long limit = std::lround(kHitTimeout * h.fps);
    for (long i = 0; i < limit; ++i) {
        co_await h.frames(1);
        if (!alive(h)) co_return;
        // Looked through after every single frame, and in both orders, since either collider may
        // be listed first. Only the bus's own collider counts, and only against the chosen
        // obstacle.
        for (const ContactEvent& e : rt.scene().physics().events())
            if (e.kind == ContactEvent::Kind::collision_enter &&
                ((e.a == hull && e.b == o) || (e.a == o && e.b == hull)))
                co_return;
    }
    fail(c, "the bus did not touch \"" + tag + "\" within " + format_number(kHitTimeout) + " s");
}

SteeringWheel& the_wheel(LevelCommandHost& h, const ScriptCommand& c) {
    auto wheels = live_components<SteeringWheel>(runtime_of(h, c));
    if (wheels.empty()) fail(c, "no steering wheel on screen (is the wheel scheme selected?)");
    return *wheels.front();
}

// The wheel's pivot on the screen and pixels per canvas unit.
std::pair<Vec2, float> wheel_centre(Runtime& rt, SteeringWheel& w) {
    Vec2 screen = rt.input_state().screen;
    Rect2 r = EventSystem::screen_rect(*w.Wheel, screen);
    Canvas* canvas = w.Wheel->canvas();
    float scale = canvas ? canvas->scale_factor(screen) : 1;
    // The pivot is a fraction of the rectangle: a left edge at 100, a width of 200 and a pivot of
    // 0.5 give x 200.
    return {{r.min.x + r.size().x * w.Wheel->pivot.x, r.min.y + r.size().y * w.Wheel->pivot.y},
            scale};
}

void wheel(LevelCommandHost& h, const ScriptCommand& c) {
    Runtime& rt = runtime_of(h, c);
    SteeringWheel& w = the_wheel(h, c);
    auto [centre, scale] = wheel_centre(rt, w);
    const std::string& what = c.words[1];
    if (what == "press") {
        // On the rim at the top, where a thumb takes hold of it.
        h.wheel_pointer = centre + Vec2{0, w.Wheel->size.y * 0.4f * scale};
        rt.pointer_down(kWheelPointer, h.wheel_pointer);
    } else if (what == "drag") {
        // Measured from the wheel's centre, not from the press or the last drag: 50 0 at scale 2
        // puts the pointer 100 pixels to the right of the centre.
        h.wheel_pointer = centre + Vec2{static_cast<float>(script_number(c.words[2])),
                                        static_cast<float>(script_number(c.words[3]))} *
                                       scale;
        rt.pointer_move(kWheelPointer, h.wheel_pointer);
    } else {
        // Lifts at the position the host kept from the last press or drag, as this command has no
        // position of its own.
        rt.pointer_up(kWheelPointer, h.wheel_pointer);
    }
    rt.dispatch_input();
}

// ---- checks

AudioSource* sound_of(LevelCommandHost& h, const ScriptCommand& c, const std::string& path_text) {
    // Dereferenced untested: the path must already have parsed.
    auto p = *parse_field_path(path_text);
    // Unlike live_components, this also counts disabled behaviours and inactive objects, so the
    // index in a path runs over those too.
    std::vector<Behaviour*> all;
    for (Scene* s : runtime_of(h, c).live_scenes())
        for (Behaviour* b : s->behaviours())
            if (b->type_name() == p.name && !b->game_object().destroyed()) all.push_back(b);
    if (all.empty()) fail(c, "no live " + p.name + " behaviour");
    std::size_t k = p.index ? static_cast<std::size_t>(*p.index) : 0;
    if (k >= all.size())
        fail(c, "only " + std::to_string(all.size()) + " live " + p.name + " behaviours");
    std::optional<FieldRef> found = find_field(*all[k], p.field);
    if (!found) fail(c, p.name + " has no field " + p.field);
    // A component that is itself a sound source wins; otherwise its object and children are
    // searched. That search may find nothing, so the result can be null and the caller tests it. A
    // null reference falls through to the failure at the end.
    if (auto* cr = std::get_if<ComponentRef>(&*found)) {
        if (auto* a = dynamic_cast<AudioSource*>(cr->get())) return a;
        if (Component* comp = cr->get())
            return comp->game_object().get_component_in_children<AudioSource>();
    }
    if (auto* o = std::get_if<GameObject**>(&*found); o && **o)
        return (**o)->get_component_in_children<AudioSource>();
    fail(c, p.name + "." + p.field + " is not a sound source or an object with one");
}

void check(const ScriptCommand& c, double v, const std::string& op, const std::string& want) {
    if (!compare(v, *parse_op(op), script_number(want))) fail(c, "found " + format_number(v));
}

}  // namespace

Task level_enter(LevelCommandHost& h, const ScriptCommand& c) {
    co_await enter_level(h, c);
}
Task level_drive(LevelCommandHost& h, const ScriptCommand& c) {
    co_await drive(h, c);
}
Task level_gear(LevelCommandHost& h, const ScriptCommand& c) {
    // Done at once without waiting on frames; the co_return below is what makes this a coroutine
    // returning a Task.
    gear(h, c);
    co_return;
}
Task level_speed(LevelCommandHost& h, const ScriptCommand& c) {
    the_bus(h, c).set_speed_kmh(static_cast<float>(script_number(c.words[1])));
    co_return;
}
Task level_enter_volume(LevelCommandHost& h, const ScriptCommand& c) {
    co_await enter_volume(h, c);
}
Task level_hit(LevelCommandHost& h, const ScriptCommand& c) {
    co_await hit_obstacle(h, c);
}
Task level_wheel(LevelCommandHost& h, const ScriptCommand& c) {
    wheel(h, c);
    co_return;
}

void expect_level(LevelCommandHost& h, const ScriptCommand& c) {
    // Word 0 is `expect` itself, so the kind is word 1 and its arguments start at word 2.
    const auto& w = c.words;
    const std::string& kind = w[1];
    Runtime& rt = runtime_of(h, c);
    if (kind == "bus") {
        BusController& bus = the_bus(h, c);
        const std::string& what = w[2];
        if (what == "speed") {
            check(c, bus.speed_kmh(), w[3], w[4]);
        } else if (what == "steer") {
            check(c, bus.steer_angle(), w[3], w[4]);
        } else if (what == "near") {
            Vec3 o = bus.origin();
            float d = distance(flat(o), Vec3{static_cast<float>(script_number(w[3])), 0,
                                             static_cast<float>(script_number(w[4]))});
            // A distance equal to the radius passes: a bus at 3 4 is within 5 of 0 0. Height is
            // ignored.
            if (d > static_cast<float>(script_number(w[5])))
                fail(c, "found the bus at " + format_number(o.x) + " " + format_number(o.z) + ", " +
                            format_number(d) + " m away");
        } else if (what == "kinematic" || what == "dynamic") {
            if (bus.frozen() != (what == "kinematic"))
                fail(c, bus.frozen() ? "found kinematic" : "found dynamic");
        } else {
            bool on = bus.engine_running();
            if (on != (w[3] == "on"))
                fail(c, on ? "found the engine running" : "found the engine off");
        }
    } else if (kind == "farclip") {
        Camera* cam = rt.render().main_camera();
        if (!cam) fail(c, "no main camera");
        check(c, cam->far_clip, w[2], w[3]);
    } else if (kind == "sky") {
        SkyMaterial* sky = rt.render().sky();
        std::string name = sky ? sky->name() : "none";
        // Any operator other than "==" counts as "not equal". Without a sky the name is "none", so
        // a script can check for that with == none.
        if ((name == w[3]) != (w[2] == "==")) fail(c, "found " + name);
    } else if (kind == "ambient") {
        check(c, rt.render().ambient_intensity(), w[2], w[3]);
    } else {
        AudioSource* a = sound_of(h, c, w[2]);
        if (!a) fail(c, "found no sound source there");
        // One comparison serves both kinds: "playing" wants a running source, the other kind a
        // silent one.
        if (a->is_playing() != (kind == "playing"))
            fail(c, a->is_playing() ? "found it playing" : "found it silent");
    }
}

}  // namespace cb
