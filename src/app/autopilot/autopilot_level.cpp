#include "app/autopilot/autopilot_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "app/core/field_access.h"
#include "engine/physics_world.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "level/gameplay.h"
#include "platform/animator.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "road/path.h"
#include "road/toool.h"
#include "road/train.h"
#include "vehicle/bus_physics.h"

namespace cb {

namespace {

// The city bus as the driver knows it: the rear axle 3 m behind the body's middle, the body
// 12 m long, 6 m between the axles.
constexpr float kAxleBehindMiddle = 3;
constexpr float kFrontOfAxle = 9;
constexpr float kRearOfAxle = 3;

struct Style {
    float cruise;        // m/s on a straight
    float lateral;       // m/s^2 allowed in bends
    float slowest_bend;  // m/s, the least a bend is taken at
    float plan_decel;    // m/s^2 for slowing ahead of bends and stops
    float lookahead_min, lookahead_max, lookahead_per_speed;
};
// Pick-and-drop: a careful city driver. Parking: walking pace, short look ahead.
constexpr Style kCity{12.0f, 1.3f, 3.5f, 1.2f, 4.0f, 10.0f, 0.45f};
constexpr Style kParking{2.4f, 0.55f, 1.3f, 0.6f, 3.5f, 5.0f, 0.5f};

constexpr float kStopDecel = 0.8f;        // into the passenger stop
constexpr float kTollApproach = 4.5f;     // m/s for the last stretch to a toll volume
constexpr float kTollApproachRange = 50;  // m of that stretch
constexpr float kBayCreep = 1.0f;         // m/s into a parking bay
constexpr float kBayCreepRange = 16;
constexpr float kBarrierGap = 1.5f;   // m from the bus's front to a closed barrier arm
constexpr float kCrossingGap = 4.5f;  // clear of the train as it passes
constexpr float kOffRoute = 6;        // m from the line: the bus has gone astray
constexpr double kStuckSeconds = 90;
constexpr double kLevelSeconds = 900;

// Traffic: where it will be over the next seconds, against the bus's path.
constexpr float kTrafficHorizon = 4;
constexpr float kTrafficStep = 0.25f;
constexpr float kTrafficLateral = 3.0f;  // centre line to centre line: bus, car and a margin
constexpr float kTrafficHalfLength = 2.4f;
constexpr float kTrafficGap = 2.5f;
constexpr float kTrafficDecel = 2.0f;

float stop_before(float s_stop, float s, float decel) {
    float d = s_stop - s;
    return d <= 0 ? 0 : std::sqrt(2 * decel * d);
}

Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

bool shown(const GameObject* o) {
    return o && o->active_in_hierarchy();
}

void each_object(GameObject& root, const std::function<void(GameObject&)>& f) {
    f(root);
    for (GameObject* c : root.children()) each_object(*c, f);
}

float number_field(Component& c, std::string_view name, float fallback) {
    auto f = find_field(c, name);
    if (!f) return fallback;
    if (auto* p = std::get_if<float*>(&*f)) return **p;
    if (auto* p = std::get_if<int*>(&*f)) return static_cast<float>(**p);
    return fallback;
}

}  // namespace

LevelPilot::LevelPilot(bool parking, int number) : parking_(parking), number_(number) {}

GameObject* LevelPilot::container() const {
    const auto& list = parking_ ? level_->pr_level : level_->pk_level;
    return list[static_cast<std::size_t>(number_ - 1)];
}

GameObject* LevelPilot::volume(const std::string& tag) const {
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->active_in_hierarchy()) return o;
    return nullptr;
}

bool LevelPilot::find_scene(Runtime& rt) {
    level_ = nullptr;
    for (Behaviour* b : rt.scene().behaviours()) {
        if (!b || b->game_object().destroyed()) continue;
        if (auto* g = dynamic_cast<gameplay*>(b)) level_ = g;
        if (auto* t = dynamic_cast<toool*>(b)) toll_ = t;
        if (auto* t = dynamic_cast<train*>(b)) crossing_ = t;
    }
    // The level is set up once its container is shown: the controller and the spawn chooser
    // have both had their first frame.
    if (!level_ || !level_->strt || !shown(container())) return false;
    bus_ = level_->strt;
    fail_start_ = level_->fail_count;
    each_object(*container(), [&](GameObject& o) {
        if (!o.tag().empty()) tagged_[o.tag()].push_back(&o);
    });
    find_traffic(rt);
    return true;
}

void LevelPilot::find_traffic(Runtime& rt) {
    for (Behaviour* b : rt.scene().behaviours()) {
        if (!b || b->game_object().destroyed()) continue;
        Traffic car;
        car.object = &b->game_object();
        car.follower = b;
        if (auto* s = dynamic_cast<SplineFollower*>(b)) {
            car.spline = true;
            car.spline_speed = number_field(*s, "speed", 0);
        } else if (!dynamic_cast<WaypointFollower*>(b)) {
            continue;
        } else if (auto f = find_field(*b, "waypoints")) {
            if (auto* list = std::get_if<ListRef>(&*f))
                for (std::size_t i = 0; i < list->size(); ++i) {
                    FieldRef e = list->at(i);
                    if (auto* p = std::get_if<GameObject**>(&e); p && **p)
                        car.waypoints.push_back(ground((**p)->transform().position()));
                }
        }
        traffic_.push_back(std::move(car));
    }
}

void LevelPilot::build_route() {
    const Vec3 f = flat(bus_->heading() * Vec3::forward()).normalized();
    const Vec3 rear = bus_->origin() - f * kAxleBehindMiddle;
    std::vector<Ground> points{ground(rear)};
    each_object(*container(), [&](GameObject& o) {
        if (o.get_component<path>()) points.push_back(ground(o.transform().position()));
    });
    GameObject* end = volume(parking_ ? "parkingpark" : "arrive");
    if (end) {
        Vec3 c = end->transform().position();
        // A bay behind the bus with no route points to it is reversed into.
        if (parking_ && points.size() == 1 && dot(flat(c - bus_->origin()), f) < 0) reverse_ = true;
        points.push_back(ground(c));
    }
    route_ = AutopilotRoute(points);
    route_.extend(25);
}

float LevelPilot::limit_for_bends(float s) const {
    const Style& st = parking_ ? kParking : kCity;
    float limit = st.cruise;
    for (const auto& b : route_.bends()) {
        if (b.s < s - 12) continue;
        if (b.s > s + 120) break;
        float v_bend = b.curvature > 1e-4f
                           ? std::max(st.slowest_bend, std::sqrt(st.lateral / b.curvature))
                           : st.cruise;
        // The bend matters from when the front axle reaches it.
        float d = b.s - 6 - s;
        limit =
            std::min(limit, d <= 0 ? v_bend : std::sqrt(v_bend * v_bend + 2 * st.plan_decel * d));
    }
    return limit;
}

Ground LevelPilot::predict(const Traffic& t, float seconds) const {
    Ground p = ground(t.object->transform().position());
    if (t.spline) {
        auto* s = static_cast<SplineFollower*>(t.follower);
        if (s->paused()) return p;
        return ground(s->point_at(s->distance() + t.spline_speed * seconds));
    }
    auto* w = static_cast<WaypointFollower*>(t.follower);
    if (w->waiting() || t.waypoints.empty()) return p;
    float left = w->current_speed() * seconds;
    std::size_t i = static_cast<std::size_t>(std::max(w->target(), 0)) % t.waypoints.size();
    for (std::size_t k = 0; k < t.waypoints.size() && left > 0; ++k) {
        Ground q = t.waypoints[i];
        float d = std::hypot(q.x - p.x, q.z - p.z);
        if (d >= left) {
            p = {p.x + (q.x - p.x) * left / d, p.z + (q.z - p.z) * left / d};
            break;
        }
        left -= d;
        p = q;
        i = (i + 1) % t.waypoints.size();
    }
    return p;
}

// Keeps behind whatever is in the bus's path ahead, and out of the way of what will cross
// it: for each place a vehicle is going to be in the bus's path in the next seconds, the bus
// must not have its front there by then. A vehicle coming at the bus's side is not avoided
// by stopping; traffic halts for the bus (its marker) there.
float LevelPilot::limit_for_traffic(float s) const {
    float limit = std::numeric_limits<float>::max();
    for (const Traffic& t : traffic_) {
        if (!t.object->active_in_hierarchy() || !t.follower->enabled()) continue;
        Ground now = ground(t.object->transform().position());
        if (std::hypot(now.x - rear_.x, now.z - rear_.z) > 120) continue;
        for (float k = 0; k <= kTrafficHorizon + 1e-3f; k += kTrafficStep) {
            Ground p = k == 0 ? now : predict(t, k);
            auto pr = route_.project(p, s - 6, s + 70);
            if (pr.distance > kTrafficLateral) continue;
            if (pr.s < s + kFrontOfAxle + 0.5f) continue;
            float gap = pr.s - (s + kFrontOfAxle) - kTrafficHalfLength - kTrafficGap;
            float cap = gap <= 0 ? 0 : k == 0 ? std::sqrt(2 * kTrafficDecel * gap) : gap / k;
            limit = std::min(limit, cap);
        }
    }
    return limit;
}

void LevelPilot::steer_along(PlayerInput& in, float speed) const {
    const Style& st = parking_ ? kParking : kCity;
    float look = std::clamp(st.lookahead_min + st.lookahead_per_speed * std::abs(speed),
                            st.lookahead_min, st.lookahead_max);
    Ground target = route_.at(s_ + look);
    float dx = target.x - rear_.x, dz = target.z - rear_.z;
    // In the bus's frame: right and ahead (ahead is negative when reversing).
    float right = dx * heading_.z - dz * heading_.x;
    float dist2 = std::max(dx * dx + dz * dz, 1.0f);
    float wheelbase = 6, lock = 35, high_speed_share = 0.3f, top = 80 / 3.6f;
    if (const BusPhysics* p = bus_->physics()) {
        wheelbase = p->design().wheelbase_m();
        lock = p->design().max_steer_deg;
        high_speed_share = p->design().high_speed_steer_fraction;
        top = p->design().top_speed_kmh / 3.6f;
    }
    // Pure pursuit: the circle through the rear axle, tangent to the bus, through the target;
    // its turning centre is the same forwards and backwards.
    float angle = std::atan(2 * wheelbase * right / dist2) * 57.29578f;
    float reach = 1 - (1 - high_speed_share) * std::min(std::abs(speed) / top, 1.0f);
    in.steer = std::clamp(angle / (lock * reach), -1.0f, 1.0f);
}

void LevelPilot::control_speed(PlayerInput& in, float target, float speed) const {
    if (target < 0.05f && speed < 0.6f) {
        in.brake = 1;
        return;
    }
    float err = target - speed;
    if (err > 0.1f) {
        in.throttle = std::clamp(0.12f + 0.45f * err, 0.0f, 1.0f);
    } else if (err < -0.25f) {
        in.brake = std::clamp(0.18f * -err, 0.05f, 1.0f);
    } else {
        in.throttle = 0.06f;
    }
}

bool LevelPilot::level_over(Runtime& rt, double now) {
    touches_ = std::max(0, fail_start_ - level_->fail_count);
    if (auto* hull = level_->myplayer->get_component<Collider>())
        for (const ContactEvent& e : rt.scene().physics().events())
            if (e.kind == ContactEvent::Kind::collision_enter && (e.a == hull || e.b == hull)) {
                const Collider* other = e.a == hull ? e.b : e.a;
                if (other && !other->game_object().compare_tag("parkingfail")) ++bumps_;
            }
    if (shown(level_->pk_cmpltpanel) || shown(level_->pr_cmpltpanel)) {
        state_ = State::won;
    } else if (shown(level_->pr_failpanel)) {
        state_ = State::lost;
        why_ = "out of chances";
    } else if (now - started_at_ > kLevelSeconds) {
        state_ = State::lost;
        why_ = "not finished in " + std::to_string(static_cast<int>(kLevelSeconds)) +
               " s of game time";
    }
    return state_ != State::driving;
}

// Held at a toll plaza: pay when the coins suffice, else ask for the video and watch it.
void LevelPilot::answer_toll(Runtime& rt, PlayerInput& in, const Press& press) {
    if (!toll_ || !shown(toll_->tool_panel)) return;
    in.watch_video = true;
    if (shown(toll_->ad_loading_panel)) return;
    if (shown(toll_->reward_panel)) {
        press("toool.rewrd", 1.5);
    } else if (!paid_ && rt.store().get("coins") >= toool::kToll) {
        press("toool.coin", 1.0);
        paid_ = true;
    } else {
        press("toool.reward_panel_on", 3.0);
    }
}

float LevelPilot::speed_target(bool& waiting) const {
    const Style& st = parking_ ? kParking : kCity;
    float target = std::min(st.cruise, limit_for_bends(s_));
    auto ahead = [&](const GameObject* o, float range) {
        return route_.project(ground(o->transform().position()), s_ - 5, s_ + range);
    };
    auto hold_before = [&](float s_stop, float decel) {
        target = std::min(target, stop_before(s_stop, s_, decel));
        waiting = true;
    };

    // The passenger stop: the bus's middle at the middle of the stop.
    if (GameObject* stop = volume("start_parking"))
        if (auto p = ahead(stop, 400); p.distance < 8) {
            float s_stop = p.s - kAxleBehindMiddle;
            if (s_stop - s_ < 0.6f)
                hold_before(s_, kStopDecel);
            else
                target = std::min(target, stop_before(s_stop, s_, kStopDecel));
        }
    // The toll: slow on the last stretch, where the volume holds the bus; once paid, wait for
    // the barrier to be up.
    if (GameObject* cube = volume("toolcube"))
        if (auto p = ahead(cube, 300);
            p.distance < 8 && p.s - (s_ + kFrontOfAxle) < kTollApproachRange)
            target = std::min(target, kTollApproach);
    if (toll_ && !parking_)
        if (Animator* barrier = toll_->barrier_of(number_); barrier && !barrier->finished())
            if (auto p = ahead(&barrier->game_object(), 300); p.distance < 12 && p.s > s_)
                hold_before(p.s - kFrontOfAxle - kBarrierGap, st.plan_decel);
    // The railway crossing: closed until the train has gone and the arms have risen. The bus
    // waits short of the arms, or of the track where the arms stand beyond it.
    if (crossing_ && crossing_->b1 && crossing_->b2 &&
        (shown(crossing_->traain) || crossing_->b1->time() == 0 || crossing_->b1->enabled())) {
        float s_arms = std::numeric_limits<float>::max();
        std::vector<const GameObject*> marks{&crossing_->b1->game_object(),
                                             &crossing_->b2->game_object()};
        if (crossing_->traain->parent()) marks.push_back(crossing_->traain->parent());
        for (const GameObject* mark : marks)
            if (auto p = ahead(mark, 400); p.distance < 12 && p.s > s_)
                s_arms = std::min(s_arms, p.s);
        if (s_arms < std::numeric_limits<float>::max())
            hold_before(s_arms - kFrontOfAxle - kCrossingGap, st.plan_decel);
    }
    // The parking bay: creep in; its volume holds the bus.
    if (GameObject* bay = volume("parkingpark"))
        if (auto p = ahead(bay, 400);
            p.distance < 8 && p.s - (s_ + (reverse_ ? kRearOfAxle : kFrontOfAxle)) < kBayCreepRange)
            target = std::min(target, kBayCreep);
    if (float traffic = limit_for_traffic(s_); traffic < target) {
        target = traffic;
        waiting = true;
    }
    if (s_ > route_.length() - 1) target = 0;
    return target;
}

PlayerInput LevelPilot::step(Runtime& rt) {
    PlayerInput in;
    const double now = rt.time().time();
    const double real = rt.time().real_time();
    if (state_ == State::waiting) {
        if (!find_scene(rt)) return in;
        build_route();
        state_ = State::driving;
        started_at_ = now;
        best_at_ = now;
    }
    if (state_ != State::driving || level_over(rt, now)) return in;

    const Press press = [&](const char* handler, double every) {
        if (real - last_press_ < every) return;
        last_press_ = real;
        in.presses.emplace_back(handler);
    };
    if (shown(level_->passenger_panel)) press("gameplay.btnok", 0.5);

    const Vec3 f = flat(bus_->heading() * Vec3::forward()).normalized();
    heading_ = ground(f);
    rear_ = ground(bus_->origin() - f * kAxleBehindMiddle);
    const float v = bus_->forward_speed_kmh() / 3.6f;
    const float speed = reverse_ ? -v : v;
    const auto at = route_.project(rear_, s_ - 4, s_ + 25);
    s_ = at.s;

    // Held at a toll plaza, or at the arrival or in the bay while the panels come.
    if (bus_->frozen()) {
        answer_toll(rt, in, press);
        in.brake = 1;
        best_at_ = now;
        return in;
    }
    if (!bus_->engine_running()) {
        if (shown(level_->start_button)) press("gameplay.startbus", 1.0);
        in.brake = 1;
        best_at_ = now;
        return in;
    }
    if (const int gear = reverse_ ? 2 : 0; bus_->gear_direction() != gear) {
        in.gear = gear;
        in.brake = 1;
        return in;
    }
    if (at.distance > kOffRoute) {
        state_ = State::lost;
        why_ = "left the route at " + std::to_string(static_cast<int>(s_)) + " m";
        return in;
    }

    bool waiting = false;
    const float target = speed_target(waiting);
    control_speed(in, target, speed);
    steer_along(in, speed);
    if (trace && now - last_trace_ >= 1) {
        last_trace_ = now;
        char line[200];
        std::snprintf(line, sizeof line,
                      "autopilot: %s %d at %.0f of %.0f m, %.1f km/h for %.1f, off the line "
                      "%.2f m, throttle %.2f brake %.2f steer %.2f%s",
                      parking_ ? "pr" : "pk", number_, s_, route_.length(), speed * 3.6f,
                      target * 3.6f, at.lateral, in.throttle, in.brake, in.steer,
                      waiting ? ", waiting" : "");
        trace(line);
    }

    // Waiting for a stop, a barrier, the train or traffic is not being stuck.
    if (s_ > best_s_ + 1 || waiting) {
        best_s_ = std::max(best_s_, s_);
        best_at_ = now;
    } else if (now - best_at_ > kStuckSeconds) {
        state_ = State::lost;
        why_ = "stuck at " + std::to_string(static_cast<int>(s_)) + " m of the route";
    }
    return in;
}

}  // namespace cb
