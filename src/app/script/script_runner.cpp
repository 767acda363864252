#include "app/script/script_runner.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "app/core/app.h"
#include "app/core/field_access.h"
#include "app/core/loop.h"
#include "app/core/ui_report.h"
#include "engine/runtime.h"
#include "platform/assets.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "state/shared_state.h"

namespace cb {

namespace {

std::string format_number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

[[noreturn]] void fail(std::string message) {
    throw ScriptFailure{std::move(message)};
}

}  // namespace

ScriptRunner::ScriptRunner(Loop& loop, int fps, std::ostream& out)
    : loop_(loop), fps_(fps), out_(out) {
    level_host_.app = [this] { return loop_.app(); };
    level_host_.frames = [this](long n) { return frames(n); };
    level_host_.fps = fps;
}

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
    runner_.start(frames(std::lround(seconds * fps_)));
}

bool ScriptRunner::advance() {
    try {
        return runner_.resume();
    } catch (const ScriptFailure& f) {
        failure_ = Failure{line_, f.message};
        runner_.stop();
        return false;
    }
}

Task ScriptRunner::run_all() {
    for (const auto& c : commands_) {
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
    for (long i = 0; i < n && loop_.app(); ++i) co_await next_loop_step();
}

Task ScriptRunner::execute(const ScriptCommand& c) {
    const auto& w = c.words;
    const std::string& cmd = w[0];
    auto number = [&](std::size_t i) { return script_number(w[i]); };
    if (cmd == "wait") {
        co_await frames(std::lround(number(1) * fps_));
    } else if (cmd == "frames") {
        co_await frames(static_cast<long>(script_number(w[1])));
    } else if (cmd == "press") {
        co_await press(w[1], 0);
    } else if (cmd == "hold") {
        co_await press(w[1], number(2));
    } else if (cmd == "tap" || cmd == "drag") {
        co_await touch(c);
    } else if (cmd == "expect") {
        expect(c);
    } else if (cmd == "store") {
        require_app("store").store().set(w[2], static_cast<int>(std::lround(number(3))));
    } else if (cmd == "ads") {
        ads(c);
    } else if (cmd == "consent") {
        loop_.environment().consent = *parse_consent_mode(w[1]);
        if (App* app = loop_.app()) app->environment_changed();
    } else if (cmd == "network") {
        loop_.environment().network = w[1] == "on";
        if (App* app = loop_.app()) app->environment_changed();
    } else if (cmd == "device") {
        loop_.environment().ram_mb = static_cast<int>(script_number(w[2]));
        if (App* app = loop_.app()) app->environment_changed();
    } else if (cmd == "app") {
        require_app("pause").runtime().set_paused(w[1] == "pause");
    } else if (cmd == "log") {
        for (const auto& e : require_app("log").runtime().device().error_log())
            out_ << "log: " << e << '\n';
    } else if (cmd == "ui-report") {
        App& app = require_app("report");
        std::string error;
        if (!write_ui_report(app, app.runtime().input_state().screen, w[1], error))
            fail("ui-report: " + error);
    } else if (cmd == "restart") {
        loop_.restart();
    } else if (cmd == "pinch") {
        co_await pinch(number(1));
    } else if (cmd == "scroll") {
        co_await scroll(number(1));
    } else if (cmd == "key") {
        auto& in = require_app("press keys in").runtime().input_state();
        bool down = w[2] == "down";
        in.keys[w[1]] = down;
        in.keys_pressed_this_frame[w[1]] = down;
    } else {
        co_await level_command(c);
    }
}

Task ScriptRunner::touch(const ScriptCommand& c) {
    const auto& w = c.words;
    auto number = [&](std::size_t i) { return script_number(w[i]); };
    App& app = require_app("tap");
    app.start();
    Runtime& rt = app.runtime();
    Vec2 screen = rt.input_state().screen;
    Vec2 scale{screen.x / 1280.0f, screen.y / 720.0f};
    Vec2 at{static_cast<float>(number(1)) * scale.x, static_cast<float>(number(2)) * scale.y};
    rt.pointer_down(0, at);
    rt.input_state().touches = {Touch{0, at, {}}};
    rt.dispatch_input();
    if (w[0] == "drag") {
        Vec2 d{static_cast<float>(number(3)) * scale.x, static_cast<float>(number(4)) * scale.y};
        long n = std::max(1L, std::lround(number(5) * fps_));
        Vec2 step = d * (1.0f / n);
        for (long i = 0; i < n && loop_.app(); ++i) {
            at = at + step;
            rt.input_state().touches = {Touch{0, at, step}};
            rt.pointer_move(0, at);
            co_await frames(1);
        }
        if (!loop_.app()) co_return;
    }
    rt.input_state().touches.clear();
    rt.pointer_up(0, at);
    rt.dispatch_input();
}

Task ScriptRunner::pinch(double delta) {
    Runtime* rt = &require_app("pinch").runtime();
    const long n = 10;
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

Task ScriptRunner::level_command(const ScriptCommand& c) {
    require_app("play a level in");
    co_await execute_level_command(level_host_, c);
}

Task ScriptRunner::press(const std::string& handler, double hold_seconds) {
    App& app = require_app("press");
    app.start();
    Runtime& rt = app.runtime();
    Button* target = nullptr;
    for (Scene* s : rt.live_scenes())
        for (auto& o : s->objects()) {
            if (target || !o->active_in_hierarchy()) continue;
            if (auto* b = o->get_component<Button>(); b && b->enabled())
                for (auto& binding : b->on_click)
                    if (binding.handler == handler) target = b;
        }
    if (!target) fail("press " + handler + ": no active button is bound to that handler");
    Rect* rect = target->game_object().get_component<Rect>();
    if (!rect) fail("press " + handler + ": the button has no screen rectangle");
    Vec2 at = EventSystem::screen_rect(*rect, rt.input_state().screen).center();
    rt.pointer_down(0, at);
    rt.dispatch_input();
    if (hold_seconds > 0) co_await frames(std::lround(hold_seconds * fps_));
    if (App* now = loop_.app()) {
        now->runtime().pointer_up(0, at);
        now->runtime().dispatch_input();
    }
}

void ScriptRunner::expect(const ScriptCommand& c) {
    App& app = require_app("check");
    app.start();
    const auto& w = c.words;
    Runtime& rt = app.runtime();
    const std::string& kind = w[1];
    auto found = [&](const std::string& what) { fail(c.text + ": found " + what); };
    auto check_number = [&](double v, const std::string& op_text, const std::string& want) {
        double b = want == "true" ? 1 : want == "false" ? 0 : script_number(want);
        if (!compare(v, *parse_op(op_text), b)) found(format_number(v));
    };

    // The live behaviours named in a path, with K chosen where there are several.
    auto behaviour_of = [&](const FieldPath& p) -> Behaviour& {
        std::vector<Behaviour*> all;
        for (Scene* s : rt.live_scenes())
            for (Behaviour* b : s->behaviours())
                if (b->type_name() == p.name && !b->game_object().destroyed()) all.push_back(b);
        if (all.empty()) fail(c.text + ": no live " + p.name + " behaviour");
        if (p.index) {
            if (*p.index >= static_cast<int>(all.size()))
                fail(c.text + ": only " + std::to_string(all.size()) + " live " + p.name +
                     " behaviours");
            return *all[static_cast<std::size_t>(*p.index)];
        }
        if (all.size() > 1) {
            std::vector<Behaviour*> active;
            for (auto* b : all)
                if (b->game_object().active_in_hierarchy()) active.push_back(b);
            if (active.size() == 1) return *active.front();
            fail(c.text + ": " + std::to_string(all.size()) + " live " + p.name +
                 " behaviours; say which with " + p.name + "[K]");
        }
        return *all.front();
    };
    auto field_of = [&](const FieldPath& p) -> FieldRef {
        Behaviour& b = behaviour_of(p);
        std::string error;
        auto f = find_field_path(b, p.field, error);
        if (!f) fail(c.text + ": " + p.name + " " + error);
        return *f;
    };
    auto object_of = [&](const FieldRef& f, const FieldPath& p) -> GameObject* {
        if (auto* o = std::get_if<GameObject**>(&f)) return **o;
        if (auto* cr = std::get_if<ComponentRef>(&f)) {
            Component* comp = cr->get();
            return comp ? &comp->game_object() : nullptr;
        }
        fail(c.text + ": " + p.name + "." + p.field + " is not an object");
    };

    if (kind == "scene") {
        bool eq = rt.active_name() == w[3];
        if ((w[2] == "==") != eq) found("\"" + rt.active_name() + "\"");
    } else if (kind == "active" || kind == "inactive") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        bool shown = o && o->active_in_hierarchy();
        if (shown != (kind == "active")) found(shown ? "active" : "inactive");
    } else if (kind == "enabled" || kind == "disabled") {
        auto p = *parse_field_path(w[2]);
        FieldRef f = field_of(p);
        auto* cr = std::get_if<ComponentRef>(&f);
        if (!cr || !cr->get()) fail(c.text + ": " + p.name + "." + p.field + " is not a component");
        bool on = cr->get()->enabled();
        if (on != (kind == "enabled")) found(on ? "enabled" : "disabled");
    } else if (kind == "interactable" || kind == "noninteractable") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        Button* b = o ? o->get_component<Button>() : nullptr;
        if (!b) fail(c.text + ": " + p.name + "." + p.field + " has no button");
        if (b->interactable != (kind == "interactable"))
            found(b->interactable ? "interactable" : "not interactable");
    } else if (kind == "store") {
        check_number(rt.store().get(w[2]), w[3], w[4]);
    } else if (kind == "text") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        Label* label = o ? o->get_component<Label>() : nullptr;
        if (!label) fail(c.text + ": " + p.name + "." + p.field + " has no label");
        if ((label->text == w[4]) != (w[3] == "==")) found("\"" + label->text + "\"");
    } else if (kind == "texture") {
        auto* m = rt.assets().get<Material>(w[2]);
        if (!m) fail(c.text + ": no material asset named " + w[2]);
        std::string name = m->main_texture() ? m->main_texture()->name() : "none";
        if ((name == w[4]) != (w[3] == "==")) found(name);
    } else if (kind == "volume") {
        check_number(rt.audio().master_volume(), w[2], w[3]);
    } else if (kind == "timescale") {
        check_number(rt.time().scale(), w[2], w[3]);
    } else if (kind == "framecap") {
        check_number(rt.device().frame_rate_cap(), w[2], w[3]);
    } else if (kind == "fov") {
        Camera* cam = rt.render().main_camera();
        if (!cam) found("no main camera");
        check_number(cam->field_of_view, w[2], w[3]);
    } else if (kind == "sleep") {
        int s = rt.device().sleep_timeout();
        std::string now = s == Device::kNeverSleep    ? "never"
                          : s == Device::kSystemSleep ? "system"
                                                      : std::to_string(s);
        if ((now == w[3]) != (w[2] == "==")) found(now);
    } else if (kind == "calls") {
        check_number(rt.call_count(w[2]), w[3], w[4]);
    } else if (is_level_check(kind)) {
        expect_level(level_host_, c);
    } else {
        auto p = *parse_field_path(kind);
        std::string full = p.name + "." + p.field;
        for (const auto& s : shared_statics())
            if (!p.index && s.name == full) {
                double v = std::visit([](auto* ptr) { return static_cast<double>(*ptr); }, s.value);
                check_number(v, w[2], w[3]);
                return;
            }
        std::optional<double> v = field_number(field_of(p));
        if (!v) fail(c.text + ": " + full + " is not a number or flag");
        check_number(*v, w[2], w[3]);
    }
}

}  // namespace cb
