/*
 * Plays a list of levels in order through a state machine that drive() advances once per call.
 * Each level entered gets a fresh LevelPilot, whose step() reads the scene and returns a
 * PlayerInput; apply() turns that into axis values and taps. finish_level() stores the outcome,
 * moves to the next entry and chooses between leaving and finished. Timeouts and tap spacing run
 * on real time, while a level's reported length is also measured in game time.
 */
#include "app/autopilot/autopilot.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/autopilot/autopilot_level.h"
#include "engine/event_system.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "level/gameplay.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "sdk/sim_ad_sdk.h"
#include "state/shared_state.h"

namespace cb {

namespace {

constexpr int kFinger = 5;            // the pointer id of the autopilot's taps
constexpr double kTapEvery = 1.0;     // real seconds between taps of the same kind of button
constexpr double kAdGlance = 1.5;     // real seconds before an unwanted full-screen ad is closed
constexpr double kVideoWatch = 3.0;   // and before a wanted video counts as watched
constexpr double kMenuSettle = 0.5;   // real seconds in the menu before choosing a level
constexpr double kSceneTimeout = 60;  // real seconds for a scene to come
constexpr double kBootTimeout = 120;  // real seconds from launch to the menu

// The clock is steady, so only the difference between two readings means anything.
double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The first match in scene and object order wins. Hidden, disabled or non-interactable buttons are
// passed over, so the autopilot presses only what a player could.
Button* button_for(Runtime& rt, std::string_view handler) {
    for (Scene* s : rt.live_scenes())
        for (auto& o : s->objects()) {
            if (o->destroyed() || !o->active_in_hierarchy()) continue;
            auto* b = o->get_component<Button>();
            if (!b || !b->enabled() || !b->interactable) continue;
            for (const auto& binding : b->on_click)
                if (binding.handler == handler) return b;
        }
    return nullptr;
}

void tap(Runtime& rt, Vec2 at) {
    rt.pointer_down(kFinger, at);
    rt.pointer_up(kFinger, at);
}

// Taps the middle of the button bound to `handler`; false when none is on screen.
bool tap_button(Runtime& rt, std::string_view handler) {
    Button* b = button_for(rt, handler);
    Rect* rect = b ? b->game_object().get_component<Rect>() : nullptr;
    if (!rect) return false;
    // The result tells that a tap was sent, not that the button acted on it; callers look at the
    // scene to learn that.
    tap(rt, EventSystem::screen_rect(*rect, rt.input_state().screen).center());
    return true;
}

// The gear lever's zones: drive at the top, neutral in the middle, reverse at the bottom.
void tap_gear(Runtime& rt, int direction) {
    for (auto& o : rt.scene().objects()) {
        if (o->destroyed() || !o->active_in_hierarchy()) continue;
        auto* lever = o->get_component<GearLever>();
        auto* rect = o->get_component<Rect>();
        if (!lever || !rect) continue;
        Rect2 r = EventSystem::screen_rect(*rect, rt.input_state().screen);
        // Fractions are measured from the rect's min.y. For a lever 120 high starting at y 300,
        // drive is tapped at 400, neutral at 360 and reverse at 320.
        float at = direction == 0 ? 5.0f / 6 : direction == 1 ? 0.5f : 1.0f / 6;
        tap(rt, {r.center().x, r.min.y + r.size().y * at});
        return;
    }
}

}  // namespace

std::string AutopilotLevel::name() const {
    return std::string(parking ? "pr " : "pk ") + std::to_string(number);
}

std::string describe(const AutopilotResult& r) {
    // snprintf cuts the text to fit, so a very long reason loses its end rather than overrunning
    // the buffer.
    char line[240];
    if (r.won)
        std::snprintf(line, sizeof line,
                      "%-5s won   in %6.1f s of game time, %d touches, %d bumps (%.1f s real)",
                      r.level.name().c_str(), r.game_seconds, r.touches, r.bumps, r.real_seconds);
    else
        std::snprintf(line, sizeof line,
                      "%-5s lost after %6.1f s of game time, %d touches, %d bumps: %s",
                      r.level.name().c_str(), r.game_seconds, r.touches, r.bumps, r.why.c_str());
    return line;
}

std::optional<std::vector<AutopilotLevel>> Autopilot::plan(std::string_view text) {
    std::vector<AutopilotLevel> out;
    if (text == "all") {
        for (bool parking : {false, true})
            for (int n = 1; n <= kLevelsPerMode; ++n) out.push_back({parking, n});
        return out;
    }
    std::istringstream in{std::string(text)};
    std::string mode, extra;
    int n = 0;
    // The read into extra must fail: "pk 3" passes, but "pk 3 x" and "pk 3x" both leave an "x"
    // behind and are refused.
    if (!(in >> mode >> n) || (in >> extra) || (mode != "pk" && mode != "pr") || n < 1 ||
        n > kLevelsPerMode)
        return std::nullopt;
    out.push_back({mode == "pr", n});
    return out;
}

Autopilot::Autopilot(std::vector<AutopilotLevel> levels) : levels_(std::move(levels)) {
    // With no levels, booting would index past the end of levels_, so the run starts out finished.
    if (levels_.empty()) phase_ = Phase::finished;
}

// Defined here because destroying pilot_ needs the complete LevelPilot, which the header only
// declares.
Autopilot::~Autopilot() = default;

bool Autopilot::all_won() const {
    // Stays false while levels are still to be played; an empty plan counts as won.
    if (results_.size() != levels_.size()) return false;
    for (const auto& r : results_)
        if (!r.won) return false;
    return true;
}

void Autopilot::handle_ads(Runtime& rt, bool watch) {
    auto* sdk = dynamic_cast<SimAdSdk*>(&rt.ad_sdk());
    // With any other SDK behind the runtime, ads are left alone.
    if (!sdk) return;
    auto on_screen = sdk->current_full_screen();
    if (!on_screen) return;
    // The inner test is nested so that a wanted video between 1.5 and 3 seconds old is left
    // running instead of falling through to the close below.
    if (on_screen->rewarded && watch) {
        if (on_screen->seconds_shown >= kVideoWatch) sdk->watch_current();
    } else if (on_screen->seconds_shown >= kAdGlance) {
        sdk->close_current();
    }
}

void Autopilot::apply(Runtime& rt, const PlayerInput& in) {
    auto& axes = rt.input_state().axes;
    axes["Throttle"] = in.throttle;
    axes["Brake"] = in.brake;
    axes["Horizontal"] = in.steer;
    // No spacing is applied here, because the pilot's own press helper already limits how often it
    // asks.
    for (const auto& handler : in.presses) tap_button(rt, handler);
    // A negative gear means no request. The pilot repeats its request until the bus reports the
    // wanted gear, so the spacing keeps this from tapping every frame.
    if (in.gear >= 0) {
        const double now = rt.time().real_time();
        if (now - last_tap_ >= kTapEvery) {
            last_tap_ = now;
            tap_gear(rt, in.gear);
        }
    }
    watch_ = in.watch_video;
}

// As the menu's level button does: the mode and the level number, then the level scene.
void Autopilot::enter(Runtime& rt, const AutopilotLevel& level) {
    mainmanu_shared::forbus = 1;
    mainmanu_shared::reward_coins_count = 1;
    mainmanu_shared::formode = level.parking ? 2 : 1;
    // The number of the mode not played is zero: "pr 10" gives formode 2, pk_levelno 0 and
    // pr_levelno 10.
    mainmanu_shared::pk_levelno = level.parking ? 0 : level.number;
    mainmanu_shared::pr_levelno = level.parking ? level.number : 0;
    rt.load("gameplay");
    pilot_ = std::make_unique<LevelPilot>(level.parking, level.number);
    pilot_->trace = trace;
    phase_ = Phase::entering;
    phase_since_ = rt.time().real_time();
    level_real_started_ = wall_seconds();
}

void Autopilot::finish_level(Runtime& rt, bool won, const std::string& why) {
    AutopilotResult r;
    r.level = levels_[next_];
    r.won = won;
    // level_started_ is still -1 when the level never got going, which reports 0 seconds.
    r.game_seconds = level_started_ >= 0 ? rt.time().time() - level_started_ : 0;
    r.real_seconds = wall_seconds() - level_real_started_;
    // There is no pilot yet when the menu never came.
    r.touches = pilot_ ? pilot_->touches() : 0;
    r.bumps = pilot_ ? pilot_->bumps() : 0;
    r.why = why;
    results_.push_back(r);
    if (on_result) on_result(r);
    ++next_;
    auto& axes = rt.input_state().axes;
    // apply() is not called while leaving, so without this the last throttle or steering would
    // stay on.
    axes["Throttle"] = axes["Brake"] = axes["Horizontal"] = 0;
    phase_ = next_ < levels_.size() ? Phase::leaving : Phase::finished;
    phase_since_ = rt.time().real_time();
    level_started_ = -1;
}

void Autopilot::drive(Runtime& rt) {
    handle_ads(rt, watch_);
    const double real = rt.time().real_time();
    auto throttled_tap = [&](std::string_view handler) {
        if (real - last_tap_ < kTapEvery) return;
        // Only a tap that was sent starts the wait, so a button not yet on screen is tried again
        // on the next call.
        if (tap_button(rt, handler)) last_tap_ = real;
    };
    switch (phase_) {
        case Phase::booting:
            if (rt.active_name() == "start") throttled_tap("startgamee.play");
            if (rt.active_name() == "mainmanu") {
                // The menu's first frame has run (it clears the level numbers) before a
                // level is chosen.
                if (real - phase_since_ > kMenuSettle) enter(rt, levels_[next_]);
            } else if (real > kBootTimeout) {
                while (phase_ != Phase::finished) finish_level(rt, false, "the menu never came");
            } else {
                // Moves along until the menu is active, so the settling time counts from the
                // menu's arrival and not from launch.
                phase_since_ = real;
            }
            break;
        case Phase::entering: {
            PlayerInput in = pilot_->step(rt);
            if (pilot_->state() == LevelPilot::State::waiting) {
                if (real - phase_since_ > kSceneTimeout)
                    finish_level(rt, false, "the level did not start");
                break;
            }
            // Taken once the pilot has found its level, so loading time is not counted as game
            // time.
            level_started_ = rt.time().time();
            phase_ = Phase::playing;
            // The step that found the level may already carry input, so it is applied in the same
            // call.
            apply(rt, in);
            break;
        }
        case Phase::playing: {
            PlayerInput in = pilot_->step(rt);
            if (pilot_->state() == LevelPilot::State::won) {
                finish_level(rt, true, "");
            } else if (pilot_->state() == LevelPilot::State::lost) {
                finish_level(rt, false, pilot_->why());
            } else {
                apply(rt, in);
            }
            break;
        }
        case Phase::leaving: {
            // Leaving is entered only from finish_level() with levels remaining, so both the last
            // result and levels_[next_] exist.
            const AutopilotResult& last = results_.back();
            const AutopilotLevel& next = levels_[next_];
            // The next level of the same mode through the completion panel's button, as a
            // player goes on; anything else as the menu enters a level.
            if (last.won && last.level.parking == next.parking &&
                next.number == last.level.number + 1) {
                gameplay* level = nullptr;
                for (auto& o : rt.scene().objects())
                    if (auto* g = o->get_component<gameplay>(); g && !o->destroyed()) level = g;
                if (level && level->loading_pnl && level->loading_pnl->active_in_hierarchy()) {
                    // The panel's button took the tap: the next level is on its way.
                    pilot_ = std::make_unique<LevelPilot>(next.parking, next.number);
                    pilot_->trace = trace;
                    phase_ = Phase::entering;
                    phase_since_ = real;
                    level_real_started_ = wall_seconds();
                } else if (!level || real - phase_since_ > kSceneTimeout) {
                    // Falls back to a direct load when the controller is gone or the button has
                    // had no effect for 60 seconds.
                    enter(rt, next);
                } else {
                    // Repeated at most once a second until the loading panel shows.
                    throttled_tap(next.parking ? "gameplay.pr_nxtlevel" : "gameplay.pk_nxtlevel");
                }
            } else {
                enter(rt, next);
            }
            break;
        }
        case Phase::finished:
            // Later calls still close ads through handle_ads() above, but start nothing new.
            break;
    }
}

}  // namespace cb
