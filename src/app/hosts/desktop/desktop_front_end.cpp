#include "app/hosts/desktop/desktop_front_end.h"

#include <SDL2/SDL.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "app/autopilot/autopilot.h"
#include "app/core/app.h"
#include "app/core/data_dir.h"
#include "app/core/loop.h"
#include "app/hosts/desktop/desktop_input.h"
#include "app/hosts/desktop/desktop_minimap.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "app/hosts/headless/headless.h"
#include "audio/sound_output.h"
#include "engine/scene_loader.h"
#include "platform/behaviour.h"
#include "platform/fields.h"
#include "platform/haptics.h"
#include "render/gl.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"
#include "render/screenshot.h"

extern char** environ;

namespace cb {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What Esc taps, the first that has an active, interactable button: in a level the pause
// panel's resume, else the pause button; in the menu the way back from the panel shown,
// and from the main panel the exit question (as a phone's back button does).
constexpr std::string_view kBackHandlers[] = {
    "gameplay.resume",    "gameplay.pause",      "mainmanu.exittomain",    "mainmanu.cartomain",
    "mainmanu.modetocar", "mainmanu.picktomode", "mainmanu.parkingtomode", "mainmanu.maintoexit",
};
// The pointer ids of taps the front-end makes for keys; the mouse is 0, fingers 1 and up.
constexpr int kKeyPointer = 90;
constexpr int kHornPointer = 91;
// H holds the horn: a press on the control whose press runs this handler.
constexpr std::string_view kHornHandler = "gameplay.horndown";

// The frame cap when the game has set none: vsync alone does not hold back a window that
// is not shown or a display that does not wait.
constexpr int kDefaultFrameCap = 60;

// How long a screenshot run without a script plays before it draws.
constexpr double kScreenshotSeconds = 10;

Button* find_button(Runtime& rt, std::string_view handler) {
    for (Scene* s : rt.live_scenes())
        for (const auto& o : s->objects()) {
            if (!o->active_in_hierarchy()) continue;
            auto* b = o->get_component<Button>();
            if (!b || !b->enabled() || !b->interactable || !o->get_component<Rect>()) continue;
            for (const auto& binding : b->on_click)
                if (binding.handler == handler) return b;
        }
    return nullptr;
}

// Reads a behaviour's string field by name.
class StringField final : public FieldVisitor {
  public:
    explicit StringField(std::string_view name) : name_(name) {}
    void visit(std::string_view name, FieldRef ref) override {
        if (name == name_)
            if (auto* s = std::get_if<std::string*>(&ref)) value = **s;
    }
    std::string value;

  private:
    std::string_view name_;
};

// The shown control whose press (not click) runs `handler`: a hold button's "on_press".
GameObject* find_hold_control(Runtime& rt, std::string_view handler) {
    for (Scene* s : rt.live_scenes())
        for (Behaviour* b : s->behaviours()) {
            if (!b->is_active_and_enabled() || !b->game_object().get_component<Rect>()) continue;
            StringField f("on_press");
            b->fields(f);
            if (f.value == handler) return &b->game_object();
        }
    return nullptr;
}

Vec2 centre_of(Runtime& rt, const GameObject& o) {
    return EventSystem::screen_rect(*o.get_component<Rect>(), rt.input_state().screen).center();
}

// A tap at the button's centre, through the event system, so whatever lies over it takes it.
void tap(Runtime& rt, Button& b) {
    Vec2 at = centre_of(rt, b.game_object());
    rt.pointer_down(kKeyPointer, at);
    rt.pointer_up(kKeyPointer, at);
}

void go_back(Runtime& rt) {
    for (auto handler : kBackHandlers)
        if (Button* b = find_button(rt, handler)) {
            tap(rt, *b);
            return;
        }
}

// Opens a web address in the desktop's browser, without a shell between.
class UrlOpener {
  public:
    void open(const std::string& url) {
        reap();
        std::string prog = "xdg-open";
        char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0)
            children_.push_back(pid);
    }
    void reap() {
        std::erase_if(children_, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    }

  private:
    std::vector<pid_t> children_;
};

bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

void keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Setting one threshold fixes the others; large blocks must stay in the heap too.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

void one_heap_for_all_threads() {
    mallopt(M_ARENA_MAX, 1);
}

namespace {

// The game in a window: SDL events in, real time, drawing and sound out.
class DesktopHost final : public Host {
  public:
    DesktopHost(const Options& o, DesktopWindow& window, std::ostream& out, std::ostream& err)
        : o_(o), window_(window), out_(out), err_(err) {}

    bool prepare(Loop& loop, Autopilot* pilot) {
        pilot_ = pilot;
        // The app exists before the renderer, whose errors go to its log.
        try {
            loop.launch();
        } catch (const ContentError& e) {
            err_ << "content error: " << e.what() << '\n';
            return false;
        }
        Runtime& rt = loop.app()->runtime();
        auto log = [&rt](const std::string& m) { rt.device().log_error(m); };
        try {
            renderer_ = std::make_unique<render::Renderer>(loop.paths().content_dir, log);
        } catch (const std::exception& e) {
            err_ << "citybus: " << e.what() << '\n';
            return false;
        }
        if (o_.trace) out_ << "renderer " << window_.renderer_name() << '\n';
        sound_ = std::make_unique<SoundOutput>(loop.paths().content_dir, log);
        last_ = SteadyClock::now();
        return true;
    }

    double frame_seconds() override {
        auto now = SteadyClock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return dt;
    }

    void app_started(App& app) override {
        overlay_ = std::make_unique<DesktopOverlay>(app.ad_sdk(), app.consent());
        app.start();
    }

    void scene_loaded(App& app) override {
        if (renderer_) renderer_->forget_scene_objects();
        if (sound_) sound_->forget_scene_objects(&app.runtime().kept());
    }

    void trace(const std::string& what) override {
        if (o_.trace)
            out_ << what << std::endl;
        else if (what.rfind("error ", 0) == 0)
            err_ << "citybus: " << what.substr(6) << '\n';
    }
    void open_url(const std::string& url) override { opener_.open(url); }
    void haptic(HapticPulse p, float strength) override {
        input_.rumble(p == HapticPulse::heavy_impact, strength);
    }

    Next pump(Loop& loop) override {
        frame_start_ = SteadyClock::now();
        App* app = loop.app();
        if (!app) return Next::stop;
        Runtime& rt = app->runtime();
        DesktopOverlay& overlay = *overlay_;
        Vec2 screen{static_cast<float>(window_.width()), static_cast<float>(window_.height())};
        InputState& in = rt.input_state();
        input_.begin_frame(in);
        bool running = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            bool taken = false;
            switch (e.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            focused_ = false;
                            input_.release_all(rt);
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            focused_ = true;
                            break;
                        case SDL_WINDOWEVENT_MINIMIZED:
                            minimized_ = true;
                            break;
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                            minimized_ = false;
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_KEYDOWN:
                    if (e.key.repeat) break;
                    if (e.key.keysym.scancode == SDL_SCANCODE_F11) window_.toggle_fullscreen();
                    if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !overlay.escape() &&
                        !overlay.blocking())
                        go_back(rt);
                    if (e.key.keysym.scancode == SDL_SCANCODE_H && !overlay.blocking() && !horn_at_)
                        if (GameObject* horn = find_hold_control(rt, kHornHandler)) {
                            horn_at_ = centre_of(rt, *horn);
                            rt.pointer_down(kHornPointer, *horn_at_);
                        }
                    break;
                case SDL_KEYUP:
                    if (e.key.keysym.scancode == SDL_SCANCODE_H && horn_at_) {
                        rt.pointer_up(kHornPointer, *horn_at_);
                        horn_at_.reset();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                        Vec2 p;
                        window_.to_pixels(static_cast<float>(e.button.x),
                                          static_cast<float>(e.button.y), p.x, p.y);
                        taken = overlay_mouse_ = overlay.pointer_down(p, screen);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (overlay_mouse_ && e.button.button == SDL_BUTTON_LEFT) {
                        Vec2 p;
                        window_.to_pixels(static_cast<float>(e.button.x),
                                          static_cast<float>(e.button.y), p.x, p.y);
                        overlay.pointer_up(p, screen);
                        overlay_mouse_ = false;
                        taken = true;
                    }
                    break;
                case SDL_FINGERDOWN: {
                    Vec2 p{e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y};
                    if (overlay.pointer_down(p, screen)) {
                        overlay_fingers_.push_back(e.tfinger.fingerId);
                        taken = true;
                    }
                    break;
                }
                case SDL_FINGERUP:
                    if (auto it = std::find(overlay_fingers_.begin(), overlay_fingers_.end(),
                                            e.tfinger.fingerId);
                        it != overlay_fingers_.end()) {
                        overlay.pointer_up({e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y},
                                           screen);
                        overlay_fingers_.erase(it);
                        taken = true;
                    }
                    break;
                case SDL_FINGERMOTION:
                    taken = std::find(overlay_fingers_.begin(), overlay_fingers_.end(),
                                      e.tfinger.fingerId) != overlay_fingers_.end();
                    break;
                default:
                    break;
            }
            if (!taken) input_.handle(e, rt, window_);
        }
        if (!running) return Next::stop;
        input_.end_frame(in);
        in.screen = screen;
        loop.environment().ads.screen_width_dp = static_cast<int>(screen.x / pixels_per_dp(screen));
        // The autopilot plays through the same inputs a player's hands would set.
        if (pilot_) {
            if (pilot_->done()) return Next::stop;
            pilot_->drive(rt);
        }
        return Next::frame;
    }

    void present(Loop& loop) override {
        App* app = loop.app();
        if (!app) return;
        Runtime& rt = app->runtime();
        // The window in the background is the app in the background; a full-screen ad
        // covering the game pauses it as well (App does that).
        bool want_paused =
            !focused_ || minimized_ || app->ad_sdk().current_full_screen().has_value();
        if (rt.paused() != want_paused) rt.set_paused(want_paused);
        sound_->sync(rt.live_scenes(), rt.audio().master_volume(), rt.paused());
        opener_.reap();
        if (minimized_) return;
        Vec2 screen{static_cast<float>(window_.width()), static_cast<float>(window_.height())};
        renderer_->render(rt, window_.width(), window_.height(), 0, [&](render::UiBatch& b) {
            draw_minimaps(b, rt, screen);
            overlay_->draw(b, renderer_->font(), screen);
        });
        window_.swap();
    }

    // The frame cap the game set holds the window back (never under a step: the loop's).
    void between_frames(Loop& loop) override {
        int cap = loop.app() ? loop.app()->runtime().device().frame_rate_cap() : 0;
        if (cap <= 0) cap = kDefaultFrameCap;
        if (minimized_ || !focused_) cap = std::min(cap, 30);
        std::this_thread::sleep_until(frame_start_ +
                                      std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(1.0 / cap)));
    }

    // The renderer and sound go before the app they read.
    void release() {
        renderer_.reset();
        sound_.reset();
    }

  private:
    const Options& o_;
    DesktopWindow& window_;
    std::ostream& out_;
    std::ostream& err_;
    Autopilot* pilot_ = nullptr;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<SoundOutput> sound_;
    std::unique_ptr<DesktopOverlay> overlay_;
    DesktopInput input_;
    UrlOpener opener_;
    SteadyClock::time_point last_, frame_start_;
    bool focused_ = true, minimized_ = false;
    std::optional<Vec2> horn_at_;
    std::vector<SDL_FingerID> overlay_fingers_;
    bool overlay_mouse_ = false;
};

}  // namespace

int run_desktop(const Options& o, std::ostream& out, std::ostream& err) {
    one_heap_for_all_threads();
    keep_freed_memory();
    if (!has_display()) {
        err << "citybus: there is no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
               "not set);\n"
               "run with --headless, or draw offscreen with --screenshot FILE.png\n";
        return 2;
    }
    std::string error;
    auto window =
        DesktopWindow::open({o.window_width, o.window_height, o.fullscreen, o.vsync, false}, error);
    if (!window) {
        err << "citybus: " << error << '\n';
        return 2;
    }
    std::unique_ptr<Autopilot> pilot;
    if (o.autopilot) {
        auto levels = Autopilot::plan(*o.autopilot);
        if (!levels) {
            err << "citybus: --autopilot needs pk N, pr N or all\n";
            return 2;
        }
        pilot = std::make_unique<Autopilot>(std::move(*levels));
        pilot->on_result = [&out](const AutopilotResult& r) { out << describe(r) << std::endl; };
    }
    DesktopHost host(o, *window, out, err);
    Loop loop(host, prepare_app_paths(o));
    // On the desktop the player answers the consent form in its dialog; the autopilot
    // accepts, as its headless run does.
    loop.environment().consent = o.autopilot ? SimConsentMode::accept : SimConsentMode::pending;
    if (!host.prepare(loop, pilot.get())) return 2;
    int status = loop.run();
    if (status == 2) err << "content error: " << loop.error() << '\n';
    host.release();
    loop.close();
    if (status) return status;
    if (pilot) return pilot->done() && pilot->all_won() ? 0 : 1;
    return 0;
}

namespace {

// The headless script run drawn offscreen: the last frame, overlay included, as a PNG.
class ScreenshotHost final : public Headless {
  public:
    ScreenshotHost(const Options& o, std::ostream& out, std::ostream& err,
                   render::Renderer& renderer, Runtime*& current)
        : Headless(o, out, err), renderer_(renderer), current_(current) {}

    Next pump(Loop& loop) override {
        Next next = Headless::pump(loop);
        if (next == Next::frame && loop.app()) renderer_.observe(loop.app()->runtime());
        return next;
    }
    void app_started(App& app) override {
        Headless::app_started(app);
        // A restart in the script is a new app with a new runtime.
        current_ = &app.runtime();
        renderer_.forget_scene_objects();
    }
    void scene_loaded(App&) override { renderer_.forget_scene_objects(); }

  private:
    render::Renderer& renderer_;
    Runtime*& current_;
};

}  // namespace

int run_screenshot(const Options& o, const std::vector<ScriptCommand>* script, std::ostream& out,
                   std::ostream& err) {
    one_heap_for_all_threads();
    keep_freed_memory();
    std::string error;
    auto window = DesktopWindow::open({o.window_width, o.window_height, false, false, true}, error);
    if (!window) {
        err << "citybus: cannot draw offscreen: " << error << '\n';
        return 2;
    }
    const int w = o.window_width, h = o.window_height;
    render::OffscreenTarget target(w, h);
    if (!target.complete()) {
        err << "citybus: cannot draw offscreen: the framebuffer is incomplete\n";
        return 2;
    }
    std::unique_ptr<render::Renderer> renderer;
    Runtime* current = nullptr;
    try {
        renderer =
            std::make_unique<render::Renderer>(CITYBUS_CONTENT_DIR, [&](const std::string& m) {
                if (current)
                    current->device().log_error(m);
                else
                    err << "citybus: " << m << '\n';
            });
    } catch (const std::exception& e) {
        err << "citybus: " << e.what() << '\n';
        return 2;
    }
    if (o.trace) out << "renderer " << window->renderer_name() << '\n';

    ScreenshotHost host(o, out, err, *renderer, current);
    const Vec2 screen_px{static_cast<float>(w), static_cast<float>(h)};
    // Full-width banners are as wide as this screen, as on the desktop.
    host.environment().ads.screen_width_dp =
        static_cast<int>(screen_px.x / pixels_per_dp(screen_px));
    bool written = false;
    std::string write_error;
    host.at_end = [&](App& app) {
        current = &app.runtime();
        DesktopOverlay overlay(app.ad_sdk(), app.consent());
        app.runtime().input_state().screen = screen_px;
        renderer->render(app.runtime(), w, h, target.id(), [&](render::UiBatch& b) {
            draw_minimaps(b, app.runtime(), screen_px);
            overlay.draw(b, renderer->font(), screen_px);
        });
        glFinish();
        written =
            render::write_png(*o.screenshot, render::read_pixels(target.id(), w, h), write_error);
    };
    int status = script ? host.run(*script) : host.run_until_quit(kScreenshotSeconds);
    current = nullptr;
    if (!written) {
        err << "citybus: no screenshot written: "
            << (write_error.empty() ? "the app quit before the end" : write_error) << '\n';
        return status ? status : 2;
    }
    return status;
}

}  // namespace cb
