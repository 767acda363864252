// One level with the autopilot at the wheel. Each frame it looks at what a player sees on the
// screen — the bus and its speed, the route points of the shown level (the minimap's), the
// tagged volumes ahead (passenger stop, toll, crossing, arrival, parking bay), the panels,
// the traffic, the crossing's arms and the toll barrier — and says what the player does:
// which on-screen buttons to tap, the game controller's throttle, brake and steering, and
// where to put the gear lever. It never moves the bus or sets its speed itself.
//
// How it drives: the bus's rear axle follows the line through the route points (pure
// pursuit, with the steer angle turned into the stick's deflection for the bus's lock at its
// speed); the speed is the lowest of what the road allows (a cruise speed, the bends ahead)
// and what lies ahead asks for: stopping with the bus's middle at the passenger stop, slowing
// for the toll volume and waiting for the barrier to rise, stopping short of the crossing's
// arms until the train has gone and they are up, keeping behind traffic and out of the way
// of traffic that will cross its path, creeping into a parking bay. A parking level whose bay
// lies behind the bus with no route points is reversed into.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/autopilot/autopilot_route.h"

namespace cb {

class Runtime;
class GameObject;
class BusController;
class Behaviour;
class gameplay;
class toool;
class train;

// What the player does in one frame.
struct PlayerInput {
    float throttle = 0;
    float brake = 0;
    float steer = 0;                   // -1 full left .. +1 full right
    std::vector<std::string> presses;  // buttons to tap, by their handler ("toool.coin")
    int gear = -1;                     // 0 drive, 2 reverse: move the lever there; -1 leave it
    bool watch_video = false;          // a rewarded video on screen is watched to its end
};

class LevelPilot {
  public:
    enum class State { waiting, driving, won, lost };

    LevelPilot(bool parking, int number);

    // Once a frame, before the frame runs. Waits (and asks nothing) until the level's
    // container is shown, that is, until the level's set-up has run.
    PlayerInput step(Runtime& rt);

    State state() const { return state_; }
    const std::string& why() const { return why_; }
    // Chances lost to marked obstacles.
    int touches() const { return touches_; }
    // Knocks of the bus against anything else solid: traffic, kerbs, buildings. Counted from
    // the physics step's contacts, so only the last step of each frame is seen.
    int bumps() const { return bumps_; }
    // Told, once a second of game time, where the bus is and what it is doing.
    std::function<void(const std::string&)> trace;

  private:
    struct Traffic {
        GameObject* object = nullptr;
        Behaviour* follower = nullptr;
        bool spline = false;
        float spline_speed = 0;
        std::vector<Ground> waypoints;  // a waypoint follower's route, world positions
    };

    using Press = std::function<void(const char* handler, double every)>;

    bool find_scene(Runtime& rt);
    bool level_over(Runtime& rt, double now);
    void answer_toll(Runtime& rt, PlayerInput& in, const Press& press);
    float speed_target(bool& waiting) const;
    void find_traffic(Runtime& rt);
    void build_route();
    GameObject* container() const;
    // The first shown object of the level's container with that tag.
    GameObject* volume(const std::string& tag) const;
    float limit_for_bends(float s) const;
    float limit_for_traffic(float s) const;
    void steer_along(PlayerInput& in, float speed) const;
    void control_speed(PlayerInput& in, float target, float speed) const;
    Ground predict(const Traffic& t, float seconds) const;

    bool parking_;
    int number_;
    State state_ = State::waiting;
    std::string why_;
    int touches_ = 0;
    int bumps_ = 0;
    int fail_start_ = 0;

    gameplay* level_ = nullptr;
    BusController* bus_ = nullptr;
    toool* toll_ = nullptr;
    train* crossing_ = nullptr;
    std::vector<Traffic> traffic_;
    std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;  // the container's

    AutopilotRoute route_;
    bool reverse_ = false;
    float s_ = 0;       // the rear axle's progress along the route
    float best_s_ = 0;  // for telling a stuck bus
    double best_at_ = 0;
    double started_at_ = 0;
    double last_press_ = -10;
    double last_trace_ = -10;
    bool engine_pressed_ = false;
    bool paid_ = false;
    Ground rear_{};
    Ground heading_{};
};

}  // namespace cb
