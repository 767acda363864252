#include "app/hosts/headless/headless.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "app/core/field_access.h"
#include "engine/physics_world.h"
#include "engine/scene_loader.h"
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

}  // namespace

Headless::Headless(const Options& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err) {
    paths_.data_dir = options.data_dir ? *options.data_dir : default_data_dir();
    paths_.content_dir = CITYBUS_CONTENT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(paths_.data_dir, ec);
    if (options.fresh)
        for (auto& f : game_files(paths_.data_dir)) std::filesystem::remove(f, ec);
    level_host_.app = [this] { return app_.get(); };
    level_host_.frames = [this](long n) { frames(n); };
    level_host_.fps = options_.fps;
}

Headless::~Headless() = default;

void Headless::launch() {
    app_ = std::make_unique<App>(paths_, env_, [this](const std::string& what) {
        if (options_.trace) out_ << what << '\n';
    });
    app_->runtime().input_state().screen = {static_cast<float>(options_.window_width),
                                            static_cast<float>(options_.window_height)};
    quit_ = false;
}

void Headless::require_app(const char* what) {
    if (!app_) throw Failure{std::string("the app has quit; nothing to ") + what};
}

void Headless::frames(long n) {
    require_app("run");
    const double dt = 1.0 / options_.fps;
    for (long i = 0; i < n; ++i) {
        if (before_frame) before_frame(*app_);
        app_->frame(dt);
        if (app_->runtime().quit_requested()) {
            if (app_->runtime().trace) app_->runtime().trace("app quit");
            app_.reset();
            quit_ = true;
            return;
        }
    }
}

int Headless::run_until_quit(double max_seconds) {
    int status = 0;
    try {
        launch();
        frames(std::lround(max_seconds * options_.fps));
    } catch (const ContentError& e) {
        err_ << "content error: " << e.what() << '\n';
        return 2;
    } catch (const Failure& f) {
        err_ << f.message << '\n';
        status = 1;
    }
    if (app_ && at_end) at_end(*app_);
    return status;
}

int Headless::run(const std::vector<ScriptCommand>& script) {
    int line = 0;
    int status = 0;
    try {
        launch();
        for (const auto& c : script) {
            line = c.line;
            execute(c);
        }
    } catch (const ContentError& e) {
        err_ << "content error: " << e.what() << '\n';
        return 2;
    } catch (const Failure& f) {
        err_ << "line " << line << ": " << f.message << '\n';
        status = 1;
    }
    if (app_ && at_end) at_end(*app_);
    if (app_) app_.reset();
    return status;
}

int Headless::run_line(const std::string& line) {
    auto parsed = parse_script(line);
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        err_ << e->message << '\n';
        return 2;
    }
    try {
        if (!app_ && !quit_) launch();
        for (const auto& c : std::get<std::vector<ScriptCommand>>(parsed)) execute(c);
    } catch (const ContentError& e) {
        err_ << "content error: " << e.what() << '\n';
        return 2;
    } catch (const Failure& f) {
        err_ << f.message << '\n';
        return 1;
    }
    return 0;
}

void Headless::execute(const ScriptCommand& c) {
    const auto& w = c.words;
    const std::string& cmd = w[0];
    auto number = [&](std::size_t i) { return std::stod(w[i]); };
    if (cmd == "wait") {
        frames(std::lround(number(1) * options_.fps));
    } else if (cmd == "frames") {
        frames(std::stol(w[1]));
    } else if (cmd == "press") {
        do_press(w[1], 0);
    } else if (cmd == "hold") {
        do_press(w[1], number(2));
    } else if (cmd == "tap" || cmd == "drag") {
        require_app("tap");
        app_->start();
        Runtime& rt = app_->runtime();
        Vec2 screen = rt.input_state().screen;
        Vec2 scale{screen.x / 1280.0f, screen.y / 720.0f};
        Vec2 at{static_cast<float>(number(1)) * scale.x, static_cast<float>(number(2)) * scale.y};
        rt.pointer_down(0, at);
        rt.input_state().touches = {Touch{0, at, {}}};
        rt.dispatch_input();
        if (cmd == "drag") {
            Vec2 d{static_cast<float>(number(3)) * scale.x,
                   static_cast<float>(number(4)) * scale.y};
            long n = std::max(1L, std::lround(number(5) * options_.fps));
            Vec2 step = d * (1.0f / n);
            for (long i = 0; i < n && app_; ++i) {
                at = at + step;
                rt.input_state().touches = {Touch{0, at, step}};
                rt.pointer_move(0, at);
                frames(1);
            }
            if (!app_) return;
        }
        rt.input_state().touches.clear();
        rt.pointer_up(0, at);
        rt.dispatch_input();
    } else if (cmd == "expect") {
        do_expect(c);
    } else if (cmd == "store") {
        require_app("store");
        app_->store().set(w[2], static_cast<int>(std::lround(number(3))));
    } else if (cmd == "ads") {
        const std::string& what = w[1];
        if (what == "fill") {
            env_.ads.fill = w[2] == "on";
        } else if (what == "latency") {
            env_.ads.latency = number(2);
        } else if (what == "expire") {
            env_.ads.expiry = 0;
        } else if (what == "fail-show") {
            env_.ads.fail_show = true;
        } else if (what == "error") {
            for (auto& e : env_.ads.forced_error) e.reset();
            if (w[2] != "none") {
                bool known = false;
                for (AdFormat f : {AdFormat::banner, AdFormat::interstitial, AdFormat::rewarded,
                                   AdFormat::rewarded_interstitial, AdFormat::app_open})
                    if (w[2] == to_string(f)) {
                        env_.ads.forced_error_for(f) =
                            AdError{0, "internal error (forced by the script)"};
                        known = true;
                    }
                if (!known) throw Failure{"ads error: unknown format \"" + w[2] + "\""};
            }
        } else {
            require_app("show ads to");
            bool ok =
                what == "watch" ? app_->ad_sdk().watch_current() : app_->ad_sdk().close_current();
            if (!ok) throw Failure{"ads " + what + ": no full-screen ad is on screen"};
        }
    } else if (cmd == "consent") {
        env_.consent = *parse_consent_mode(w[1]);
        if (app_) app_->environment_changed();
    } else if (cmd == "network") {
        env_.network = w[1] == "on";
        if (app_) app_->environment_changed();
    } else if (cmd == "device") {
        env_.ram_mb = std::stoi(w[2]);
        if (app_) app_->environment_changed();
    } else if (cmd == "app") {
        require_app("pause");
        app_->runtime().set_paused(w[1] == "pause");
    } else if (cmd == "log") {
        require_app("log");
        for (const auto& e : app_->runtime().device().error_log()) out_ << "log: " << e << '\n';
    } else if (cmd == "restart") {
        app_.reset();
        launch();
    } else if (cmd == "pinch") {
        require_app("pinch");
        Runtime& rt = app_->runtime();
        const long n = 10;
        float half = static_cast<float>(number(1)) / 2 / n;
        Vec2 a{540, 360}, b{740, 360};
        for (long i = 0; i < n && app_; ++i) {
            a = a - Vec2{half, 0};
            b = b + Vec2{half, 0};
            rt.input_state().touches = {Touch{0, a, {-half, 0}}, Touch{1, b, {half, 0}}};
            frames(1);
        }
        if (app_) app_->runtime().input_state().touches.clear();
    } else if (cmd == "scroll") {
        require_app("scroll");
        app_->runtime().input_state().axes["Mouse ScrollWheel"] = static_cast<float>(number(1));
        frames(1);
        if (app_) app_->runtime().input_state().axes["Mouse ScrollWheel"] = 0;
    } else if (cmd == "key") {
        require_app("press keys in");
        auto& in = app_->runtime().input_state();
        bool down = w[2] == "down";
        in.keys[w[1]] = down;
        in.keys_pressed_this_frame[w[1]] = down;
    } else {
        level_command(c, false);
    }
}

// ---- Level commands and checks (app/level_commands.h)

void Headless::level_command(const ScriptCommand& c, bool check) {
    require_app("play a level in");
    try {
        if (check)
            expect_level(level_host_, c);
        else
            execute_level_command(level_host_, c);
    } catch (const LevelCommandFailure& f) {
        throw Failure{f.message};
    }
}

void Headless::do_press(const std::string& handler, double hold_seconds) {
    require_app("press");
    app_->start();
    Runtime& rt = app_->runtime();
    Button* target = nullptr;
    for (Scene* s : rt.live_scenes())
        for (auto& o : s->objects()) {
            if (target || !o->active_in_hierarchy()) continue;
            if (auto* b = o->get_component<Button>(); b && b->enabled())
                for (auto& binding : b->on_click)
                    if (binding.handler == handler) target = b;
        }
    if (!target) throw Failure{"press " + handler + ": no active button is bound to that handler"};
    Rect* rect = target->game_object().get_component<Rect>();
    if (!rect) throw Failure{"press " + handler + ": the button has no screen rectangle"};
    Vec2 at = EventSystem::screen_rect(*rect, rt.input_state().screen).center();
    rt.pointer_down(0, at);
    rt.dispatch_input();
    if (hold_seconds > 0) frames(std::lround(hold_seconds * options_.fps));
    if (!app_) return;
    app_->runtime().pointer_up(0, at);
    app_->runtime().dispatch_input();
}

void Headless::do_expect(const ScriptCommand& c) {
    require_app("check");
    app_->start();
    const auto& w = c.words;
    Runtime& rt = app_->runtime();
    const std::string& kind = w[1];
    auto fail = [&](const std::string& found) { throw Failure{c.text + ": found " + found}; };
    auto check_number = [&](double v, const std::string& op_text, const std::string& want) {
        double b = want == "true" ? 1 : want == "false" ? 0 : std::stod(want);
        if (!compare(v, *parse_op(op_text), b)) fail(format_number(v));
    };

    // The live behaviours named in a path, with K chosen where there are several.
    auto behaviour_of = [&](const FieldPath& p) -> Behaviour& {
        std::vector<Behaviour*> all;
        for (Scene* s : rt.live_scenes())
            for (Behaviour* b : s->behaviours())
                if (b->type_name() == p.name && !b->game_object().destroyed()) all.push_back(b);
        if (all.empty()) throw Failure{c.text + ": no live " + p.name + " behaviour"};
        if (p.index) {
            if (*p.index >= static_cast<int>(all.size()))
                throw Failure{c.text + ": only " + std::to_string(all.size()) + " live " + p.name +
                              " behaviours"};
            return *all[static_cast<std::size_t>(*p.index)];
        }
        if (all.size() > 1) {
            std::vector<Behaviour*> active;
            for (auto* b : all)
                if (b->game_object().active_in_hierarchy()) active.push_back(b);
            if (active.size() == 1) return *active.front();
            throw Failure{c.text + ": " + std::to_string(all.size()) + " live " + p.name +
                          " behaviours; say which with " + p.name + "[K]"};
        }
        return *all.front();
    };
    auto field_of = [&](const FieldPath& p) -> FieldRef {
        Behaviour& b = behaviour_of(p);
        std::string error;
        auto f = find_field_path(b, p.field, error);
        if (!f) throw Failure{c.text + ": " + p.name + " " + error};
        return *f;
    };
    auto object_of = [&](const FieldRef& f, const FieldPath& p) -> GameObject* {
        if (auto* o = std::get_if<GameObject**>(&f)) return **o;
        if (auto* cr = std::get_if<ComponentRef>(&f)) {
            Component* comp = cr->get();
            return comp ? &comp->game_object() : nullptr;
        }
        throw Failure{c.text + ": " + p.name + "." + p.field + " is not an object"};
    };

    if (kind == "scene") {
        bool eq = rt.active_name() == w[3];
        if ((w[2] == "==") != eq) fail("\"" + rt.active_name() + "\"");
    } else if (kind == "active" || kind == "inactive") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        bool shown = o && o->active_in_hierarchy();
        if (shown != (kind == "active")) fail(shown ? "active" : "inactive");
    } else if (kind == "enabled" || kind == "disabled") {
        auto p = *parse_field_path(w[2]);
        FieldRef f = field_of(p);
        auto* cr = std::get_if<ComponentRef>(&f);
        if (!cr || !cr->get())
            throw Failure{c.text + ": " + p.name + "." + p.field + " is not a component"};
        bool on = cr->get()->enabled();
        if (on != (kind == "enabled")) fail(on ? "enabled" : "disabled");
    } else if (kind == "interactable" || kind == "noninteractable") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        Button* b = o ? o->get_component<Button>() : nullptr;
        if (!b) throw Failure{c.text + ": " + p.name + "." + p.field + " has no button"};
        if (b->interactable != (kind == "interactable"))
            fail(b->interactable ? "interactable" : "not interactable");
    } else if (kind == "store") {
        check_number(rt.store().get(w[2]), w[3], w[4]);
    } else if (kind == "text") {
        auto p = *parse_field_path(w[2]);
        GameObject* o = object_of(field_of(p), p);
        Label* label = o ? o->get_component<Label>() : nullptr;
        if (!label) throw Failure{c.text + ": " + p.name + "." + p.field + " has no label"};
        if ((label->text == w[4]) != (w[3] == "==")) fail("\"" + label->text + "\"");
    } else if (kind == "texture") {
        auto* m = rt.assets().get<Material>(w[2]);
        if (!m) throw Failure{c.text + ": no material asset named " + w[2]};
        std::string name = m->main_texture() ? m->main_texture()->name() : "none";
        if ((name == w[4]) != (w[3] == "==")) fail(name);
    } else if (kind == "volume") {
        check_number(rt.audio().master_volume(), w[2], w[3]);
    } else if (kind == "timescale") {
        check_number(rt.time().scale(), w[2], w[3]);
    } else if (kind == "framecap") {
        check_number(rt.device().frame_rate_cap(), w[2], w[3]);
    } else if (kind == "fov") {
        Camera* cam = rt.render().main_camera();
        if (!cam) fail("no main camera");
        check_number(cam->field_of_view, w[2], w[3]);
    } else if (kind == "sleep") {
        int s = rt.device().sleep_timeout();
        std::string found = s == Device::kNeverSleep    ? "never"
                            : s == Device::kSystemSleep ? "system"
                                                        : std::to_string(s);
        if ((found == w[3]) != (w[2] == "==")) fail(found);
    } else if (kind == "calls") {
        check_number(rt.call_count(w[2]), w[3], w[4]);
    } else if (is_level_check(kind)) {
        level_command(c, true);
    } else {
        auto p = *parse_field_path(kind);
        std::string full = p.name + "." + p.field;
        for (const auto& s : shared_statics())
            if (!p.index && s.name == full) {
                double v = std::visit([](auto* ptr) { return static_cast<double>(*ptr); }, s.value);
                check_number(v, w[2], w[3]);
                return;
            }
        FieldRef f = field_of(p);
        double v = 0;
        if (auto* i = std::get_if<int*>(&f))
            v = **i;
        else if (auto* fl = std::get_if<float*>(&f))
            v = **fl;
        else if (auto* d = std::get_if<double*>(&f))
            v = **d;
        else if (auto* b = std::get_if<bool*>(&f))
            v = **b ? 1 : 0;
        else
            throw Failure{c.text + ": " + full + " is not a number or flag"};
        check_number(v, w[2], w[3]);
    }
}

}  // namespace cb
