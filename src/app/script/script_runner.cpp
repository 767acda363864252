/*
 * Carries out parsed script commands as coroutines that the host resumes once per pump. start()
 * hands run_all() to the task runner, and each advance() continues it until a command waits for a
 * loop step or the script ends. Commands reach their methods through the table row found in
 * execute(). A failure is thrown as ScriptFailure from wherever it happens and is turned into
 * failure() in advance(). The app can quit during a wait, so code that resumes after one asks the
 * loop for it again before touching it.
 */
#include "app/script/script_runner.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "app/core/app.h"
#include "app/core/field_access.h"
#include "app/core/loop.h"
#include "app/core/ui_report.h"
#include "app/script/commands.h"
#include "engine/runtime.h"
#include "platform/assets.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "state/shared_state.h"

namespace cb {

namespace {

[[noreturn]] void fail(std::string message) {
    throw ScriptFailure{std::move(message)};
}

}  // namespace

ScriptRunner::ScriptRunner(Loop& loop, int fps, std::ostream& out)
    : loop_(loop), fps_(fps), out_(out) {
    // Both callbacks hold `this`, so the runner must stay at the same address for as long as they
    // can be called.
    level_host_.app = [this] { return loop_.app(); };
    level_host_.frames = [this](long n) { return frames(n); };
    level_host_.fps = fps;
}

// The commands are kept in the member because run_all() and the tasks below it hold references to
// them across waits.
void ScriptRunner::start(std::vector<ScriptCommand> commands) {
    commands_ = std::move(commands);
    failure_.reset();
    line_ = 0;
    runner_.start(run_all());
}

void ScriptRunner::start_frames(double seconds) {
    commands_.clear();
    failure_.reset();
    line_ = 0;
    // Seconds become whole frames by rounding: 0.5 at 60 fps is 30 frames. The line stays 0, which
    // marks a failure as not coming from a script line.
    runner_.start(frames(std::lround(seconds * fps_)));
}

bool ScriptRunner::advance() {
    try {
        return runner_.resume();
    } catch (const ScriptFailure& f) {
        failure_ = Failure{line_, f.message};
        // Drops the suspended rest of the script, so no later command runs after a failure.
        runner_.stop();
        return false;
    }
}

Task ScriptRunner::run_all() {
    for (const auto& c : commands_) {
        // Set before the command runs, so that a failure thrown at any depth inside it is reported
        // with this line.
        line_ = c.line;
        co_await execute(c);
    }
}

App& ScriptRunner::require_app(const char* what) {
    App* app = loop_.app();
    if (!app) fail(std::string("the app has quit; nothing to ") + what);
    return *app;
}

Task ScriptRunner::frames(long n) {
    require_app("run");
    // A quit during the wait ends it early without a failure; the next command that needs the app
    // is the one that fails.
    for (long i = 0; i < n && loop_.app(); ++i) co_await next_loop_step();
}

Task ScriptRunner::execute(const ScriptCommand& c) {
    // The parser let through only lines whose command is in the table.
    co_await find_command(c.words[0])->run(*this, c);
}

Task ScriptRunner::touch(const ScriptCommand& c) {
    const auto& w = c.words;
    auto number = [&](std::size_t i) { return script_number(w[i]); };
    App& app = require_app("tap");
    app.start();
    Runtime& rt = app.runtime();
    Vec2 screen = rt.input_state().screen;
    // Script coordinates are on a 1280 by 720 screen. On 1920 by 1080 both scales are 1.5, so a
    // tap at 640 360 lands at 960 540.
    Vec2 scale{screen.x / 1280.0f, screen.y / 720.0f};
    Vec2 at{static_cast<float>(number(1)) * scale.x, static_cast<float>(number(2)) * scale.y};
    rt.pointer_down(0, at);
    rt.input_state().touches = {Touch{0, at, {}}};
    rt.dispatch_input();
    if (w[0] == "drag") {
        Vec2 d{static_cast<float>(number(3)) * scale.x, static_cast<float>(number(4)) * scale.y};
        // At least one step, so a drag of 0 seconds still moves and the division below is sound.
        // Half a second at 60 fps gives 30 steps of a thirtieth of the way.
        long n = std::max(1L, std::lround(number(5) * fps_));
        Vec2 step = d * (1.0f / n);
        for (long i = 0; i < n && loop_.app(); ++i) {
            at = at + step;
            rt.input_state().touches = {Touch{0, at, step}};
            rt.pointer_move(0, at);
            co_await frames(1);
        }
        // `rt` belongs to the app and must not be used once the app has quit.
        if (!loop_.app()) co_return;
    }
    rt.input_state().touches.clear();
    rt.pointer_up(0, at);
    rt.dispatch_input();
}

Task ScriptRunner::pinch(double delta) {
    Runtime* rt = &require_app("pinch").runtime();
    const long n = 10;
    // Each finger takes half of the change over ten steps. A delta of 100 moves each by 5 a step,
    // and their distance grows from 200 to 300.
    float half = static_cast<float>(delta) / 2 / n;
    Vec2 a{540, 360}, b{740, 360};
    for (long i = 0; i < n && loop_.app(); ++i) {
        a = a - Vec2{half, 0};
        b = b + Vec2{half, 0};
        rt->input_state().touches = {Touch{0, a, {-half, 0}}, Touch{1, b, {half, 0}}};
        co_await frames(1);
    }
    if (App* app = loop_.app()) app->runtime().input_state().touches.clear();
}

Task ScriptRunner::scroll(double value) {
    require_app("scroll").runtime().input_state().axes["Mouse ScrollWheel"] =
        static_cast<float>(value);
    co_await frames(1);
    // The axis holds its value for one frame only; left set, it would go on scrolling.
    if (App* app = loop_.app()) app->runtime().input_state().axes["Mouse ScrollWheel"] = 0;
}

void ScriptRunner::ads(const ScriptCommand& c) {
    const auto& w = c.words;
    Environment& env = loop_.environment();
    const std::string& what = w[1];
    if (what == "fill") {
        env.ads.fill = w[2] == "on";
    } else if (what == "latency") {
        env.ads.latency = script_number(w[2]);
    } else if (what == "expire") {
        env.ads.expiry = 0;
    } else if (what == "fail-show") {
        env.ads.fail_show = true;
    } else if (what == "error") {
        // Clears every format first, so a new forced error replaces the earlier one and "none"
        // leaves nothing forced.
        for (auto& e : env.ads.forced_error) e.reset();
        if (w[2] != "none") {
            bool known = false;
            for (AdFormat f : {AdFormat::banner, AdFormat::interstitial, AdFormat::rewarded,
                               AdFormat::rewarded_interstitial, AdFormat::app_open})
                if (w[2] == to_string(f)) {
                    env.ads.forced_error_for(f) =
                        AdError{0, "internal error (forced by the script)"};
                    known = true;
                }
            if (!known) fail("ads error: unknown format \"" + w[2] + "\"");
        }
    } else {
        App& app = require_app("show ads to");
        bool ok = what == "watch" ? app.ad_sdk().watch_current() : app.ad_sdk().close_current();
        if (!ok) fail("ads " + what + ": no full-screen ad is on screen");
    }
}

Task ScriptRunner::level_command(Task (*command)(LevelCommandHost&, const ScriptCommand&),
                                 const ScriptCommand& c) {
    require_app("play a level in");
    // All level commands share one host, which is how the wheel pointer's position lasts from one
    // command to the next.
    co_await command(level_host_, c);
}

void ScriptRunner::level_check(const ScriptCommand& c) {
    require_app("play a level in");
    expect_level(level_host_, c);
}

Task ScriptRunner::press(const std::string& handler, double hold_seconds) {
    App& app = require_app("press");
    app.start();
    Runtime& rt = app.runtime();
    Button* target = nullptr;
    for (Scene* s : rt.live_scenes())
        for (auto& o : s->objects()) {
            // The first match in scene order wins; objects after it are skipped.
            if (target || !o->active_in_hierarchy()) continue;
            if (auto* b = o->get_component<Button>(); b && b->enabled())
                for (auto& binding : b->on_click)
                    if (binding.handler == handler) target = b;
        }
    if (!target) fail("press " + handler + ": no active button is bound to that handler");
    Rect* rect = target->game_object().get_component<Rect>();
    if (!rect) fail("press " + handler + ": the button has no screen rectangle");
    // The press goes through pointer input at the button's centre instead of calling the handler
    // directly.
    Vec2 at = EventSystem::screen_rect(*rect, rt.input_state().screen).center();
    rt.pointer_down(0, at);
    rt.dispatch_input();
    if (hold_seconds > 0) co_await frames(std::lround(hold_seconds * fps_));
    // The press or the hold may have quit the app. The release uses the point of the press, even
    // if the button has moved since.
    if (App* now = loop_.app()) {
        now->runtime().pointer_up(0, at);
        now->runtime().dispatch_input();
    }
}

}  // namespace cb
