/*
 * Runs the game either in a desktop window or offscreen for one picture. run_desktop opens the
 * window, builds a DesktopHost and hands it to a Loop, which calls back for input, elapsed time,
 * drawing and the wait between frames. prepare must succeed before the loop runs, because it
 * creates the app, the renderer and the sound that the callbacks use. run_screenshot lets a
 * Headless host play and draws once, in its at_end callback. Both report a failed setup with
 * status 2.
 */
#include "app/hosts/desktop/desktop_front_end.h"

#include <SDL2/SDL.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "app/core/ui_report.h"
#include "app/hosts/desktop/desktop_events.h"
#include "app/hosts/desktop/desktop_input.h"
#include "app/hosts/desktop/desktop_minimap.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "app/hosts/headless/headless.h"
#include "audio/sound_output.h"
#include "citybus_paths.h"
#include "engine/scene_loader.h"
#include "platform/behaviour.h"
#include "platform/fields.h"
#include "platform/haptics.h"
#include "render/gl.h"
#include "render/offscreen_target.h"
#include "render/renderer.h"
#include "render/screenshot.h"

// POSIX leaves this declaration to the program; the browser process inherits the environment
// through it.
extern char** environ;

namespace cb {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The frame cap when the game has set none: vsync alone does not hold back a window that
// is not shown or a display that does not wait.
constexpr int kDefaultFrameCap = 60;

// How long a screenshot run without a script plays before it draws.
constexpr double kScreenshotSeconds = 10;

// When the process began, near enough (static initialisation, before main): the trace says
// how long after it the first frame was on screen.
const SteadyClock::time_point process_start = SteadyClock::now();

// Opens a web address in the desktop's browser, without a shell between.
class UrlOpener {
  public:
    // The address is a single argument, so characters such as & or ; in it have no special
    // meaning. The call does not wait for the browser.
    void open(const std::string& url) {
        reap();
        std::string prog = "xdg-open";
        char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        // Zero means success and any other value is an error number; only on success does pid name
        // a child to collect later.
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0)
            children_.push_back(pid);
    }
    void reap() {
        // With WNOHANG, waitpid gives 0 while the child runs, its pid once it has ended and -1 on
        // an error. The last two drop the entry, so finished children do not pile up as zombies.
        std::erase_if(children_, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    }

  private:
    std::vector<pid_t> children_;
};

// A variable that is set but empty counts as not set.
bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

void keep_freed_memory() {
    // Up to 512 MiB may lie free at the top of the heap before glibc hands it back to the system.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Setting one threshold fixes the others; large blocks must stay in the heap too.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

void one_heap_for_all_threads() {
    // Threads then share the main heap and its lock instead of getting arenas of their own.
    mallopt(M_ARENA_MAX, 1);
}

namespace {

// The game in a window: SDL events in, real time, drawing and sound out.
class DesktopHost final : public Host {
  public:
    // Options, window and streams are kept as references and must outlive the host. Building
    // input_ throws ContentError when the controls name an unknown controller button.
    DesktopHost(const Options& o, const Controls& controls, DesktopWindow& window,
                std::ostream& out, std::ostream& err)
        : o_(o), window_(window), out_(out), err_(err), input_(controls), events_(controls) {}

    // Reports its own errors, so the caller only needs the result. The window must be open by now,
    // as the renderer draws through its OpenGL context. The pilot is borrowed and may be null.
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
            renderer_ = std::make_unique<render::Renderer>(loop.paths().content_dir, log,
                                                           loop.paths().data_dir);
        } catch (const std::exception& e) {
            err_ << "citybus: " << e.what() << '\n';
            return false;
        }
        if (o_.trace) out_ << "renderer " << window_.renderer_name() << '\n';
        sound_ = std::make_unique<SoundOutput>(loop.paths().content_dir, log);
        // Set last, so the time spent loading is not counted in the first frame.
        last_ = SteadyClock::now();
        return true;
    }

    // Gives the time since the previous call and moves the mark, so a second call in one frame
    // would return almost nothing and shorten the next one. The steady clock does not jump when
    // the system time is changed.
    double frame_seconds() override {
        auto now = SteadyClock::now();
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return dt;
    }

    // The overlay is built from this app's ad SDK and consent, so a new app gets a new overlay. It
    // has to exist before the first pump, which uses it unchecked.
    void app_started(App& app) override {
        overlay_ = std::make_unique<DesktopOverlay>(app.ad_sdk(), app.consent());
        app.start();
    }

    // Both pointers are still null while prepare launches the app, hence the tests.
    void scene_loaded(App& app) override {
        if (renderer_) renderer_->forget_scene_objects();
        if (sound_) sound_->forget_scene_objects(&app.runtime().kept());
    }

    // Flushes each line, so the trace is complete up to the last step even if the process dies.
    void trace(const std::string& what) override {
        if (o_.trace) out_ << what << std::endl;
    }
    void error(const std::string& message) override { err_ << "citybus: " << message << '\n'; }
    void open_url(const std::string& url) override { opener_.open(url); }
    void haptic(HapticPulse p, float strength) override {
        input_.rumble(p == HapticPulse::heavy_impact, strength);
    }

    Next pump(Loop& loop) override {
        // between_frames counts its wait from here, so input, step and drawing all fall within the
        // frame's share of time.
        frame_start_ = SteadyClock::now();
        App* app = loop.app();
        if (!app) return Next::stop;
        Runtime& rt = app->runtime();
        Vec2 screen{static_cast<float>(window_.width()), static_cast<float>(window_.height())};
        InputState& in = rt.input_state();
        // Clears what belongs to the last frame; it must come before the events, which add the new
        // frame's presses and movement.
        input_.begin_frame(in);
        SDL_Event e;
        // A closed window stops the loop at once and leaves the remaining events unread.
        while (SDL_PollEvent(&e))
            if (!events_.handle(e, rt, *overlay_, input_, window_)) return Next::stop;
        // Builds the input state from the events. The autopilot has to come after this, because
        // end_frame clears the keys and sets the axes anew.
        input_.end_frame(in);
        in.screen = screen;
        // Worked out again each frame, so a resized window changes the width the ads are given.
        loop.environment().ads.screen_width_dp = screen_width_dp(screen);
        // The autopilot plays through the same inputs a player's hands would set.
        if (pilot_) {
            // A finished pilot ends the run before another frame is played.
            if (pilot_->done()) return Next::stop;
            pilot_->drive(rt);
        }
        return Next::frame;
    }

    void present(Loop& loop) override {
        App* app = loop.app();
        if (!app) return;
        Runtime& rt = app->runtime();
        // The window's reasons to pause; a full-screen ad is App's (engine/pause.h).
        rt.set_pause_reason(PauseReason::focus_lost, !events_.focused());
        // Both pause reasons are set before the sound is synced, so the sound sees this frame's
        // state.
        rt.set_pause_reason(PauseReason::minimised, events_.minimized());
        sound_->sync(rt);
        opener_.reap();
        // A minimised window is not drawn or swapped, but pausing, sound and the collecting of
        // browser processes above still go on.
        if (events_.minimized()) return;
        Vec2 screen{static_cast<float>(window_.width()), static_cast<float>(window_.height())};
        // Drawn in this order, the notice lies over the overlay and the overlay over the minimaps.
        // Target 0 is the window's own framebuffer.
        renderer_->render(rt, window_.width(), window_.height(), 0, [&](render::UiBatch& b) {
            draw_minimaps(b, rt, screen);
            overlay_->draw(b, renderer_->font(), screen);
            draw_notice(b, renderer_->font(), rt.notice(), screen);
        });
        window_.swap();
        // The flag is set with or without a trace, so only the first frame that was really swapped
        // can be reported.
        if (!first_frame_shown_) {
            first_frame_shown_ = true;
            if (rt.trace) {
                const double ms =
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - process_start)
                        .count();
                rt.trace("first frame on screen " + std::to_string(std::lround(ms)) +
                         " ms after the start");
            }
        }
    }

    // The frame cap the game set holds the window back (never under a step: the loop's).
    void between_frames(Loop& loop) override {
        // Without an app or a cap the default of 60 holds. Out of focus or minimised, the cap is
        // at most 30: 120 becomes 30, while 20 stays 20.
        int cap = loop.app() ? loop.app()->runtime().device().frame_rate_cap() : 0;
        if (cap <= 0) cap = kDefaultFrameCap;
        if (events_.minimized() || !events_.focused()) cap = std::min(cap, 30);
        // At a cap of 60 a frame has about 16.7 ms, so one that took 10 ms sleeps for the other
        // 6.7. A late frame does not sleep, and the next one starts its own count.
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
    // Not owned; null when a player is at the controls.
    Autopilot* pilot_ = nullptr;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<SoundOutput> sound_;
    std::unique_ptr<DesktopOverlay> overlay_;
    DesktopInput input_;
    UrlOpener opener_;
    // Two separate marks: last_ measures the game's time, frame_start_ the wait for the cap.
    SteadyClock::time_point last_, frame_start_;
    bool first_frame_shown_ = false;
    DesktopEvents events_;
};

}  // namespace

// Returns 2 when setup fails, else the loop's own status if it is not zero. After a clean loop an
// autopilot run gives 0 only if it finished and won all its levels.
int run_desktop(const Options& o, std::ostream& out, std::ostream& err) {
    // Comes before anything that may start a thread, since a thread may otherwise already have its
    // own arena.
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
        // The result is flushed as soon as it is known, so a long run can be followed.
        pilot->on_result = [&out](const AutopilotResult& r) { out << describe(r) << std::endl; };
    }
    AppPaths paths = prepare_app_paths(o);
    std::optional<DesktopHost> host;
    try {
        // The optional lets the host be built inside the try and live on after it. Both
        // read_controls and the host's constructor can throw ContentError.
        host.emplace(o, read_controls(paths.content_dir / "controls.json"), *window, out, err);
    } catch (const ContentError& e) {
        err << "content error: " << e.what() << '\n';
        return 2;
    }
    // Declared after the window, the pilot and the host, so it is destroyed before them.
    Loop loop(*host, paths);
    // On the desktop the player answers the consent form in its dialog; the autopilot
    // accepts, as its headless run does.
    loop.environment().consent = o.autopilot ? SimConsentMode::accept : SimConsentMode::pending;
    if (!host->prepare(loop, pilot.get())) return 2;
    int status = loop.run();
    if (status == 2) err << "content error: " << loop.error() << '\n';
    host->release();
    loop.close();
    if (status) return status;
    // Closing the window before the pilot is done counts as a failure, even if the levels played
    // so far were won.
    if (pilot) return pilot->done() && pilot->all_won() ? 0 : 1;
    return 0;
}

namespace {

// The headless script run drawn offscreen: the last frame, overlay included, as a PNG.
class ScreenshotHost final : public Headless {
  public:
    // `current` is a reference to the caller's pointer: changing it here redirects the log
    // callback that run_screenshot gave the renderer.
    ScreenshotHost(const Options& o, std::ostream& out, std::ostream& err,
                   render::Renderer& renderer, Runtime*& current)
        : Headless(o, out, err), renderer_(renderer), current_(current) {}

    Next pump(Loop& loop) override {
        Next next = Headless::pump(loop);
        // Nothing is drawn until the end, so the renderer is shown the running game at each frame
        // instead.
        if (next == Next::frame && loop.app()) renderer_.observe(loop.app()->runtime());
        return next;
    }
    void app_started(App& app) override {
        Headless::app_started(app);
        // A restart in the script is a new app with a new runtime.
        current_ = &app.runtime();
        // Objects of the previous app are gone after a restart, so the renderer must not hold on
        // to them.
        renderer_.forget_scene_objects();
    }
    void scene_loaded(App&) override { renderer_.forget_scene_objects(); }

  private:
    render::Renderer& renderer_;
    Runtime*& current_;
};

}  // namespace

// The window, the offscreen target and the renderer are made before the game starts, so a machine
// that cannot draw fails early. The caller must have set o.screenshot, which is used unchecked
// below.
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
    // Where the renderer's messages go: to the running app's log, or to err while this is null.
    Runtime* current = nullptr;
    try {
        renderer = std::make_unique<render::Renderer>(
            CITYBUS_CONTENT_DIR,
            [&](const std::string& m) {
                if (current)
                    current->device().log_error(m);
                else
                    err << "citybus: " << m << '\n';
            },
            o.data_dir.value_or(default_data_dir()));
    } catch (const std::exception& e) {
        err << "citybus: " << e.what() << '\n';
        return 2;
    }
    if (o.trace) out << "renderer " << window->renderer_name() << '\n';

    ScreenshotHost host(o, out, err, *renderer, current);
    const Vec2 screen_px{static_cast<float>(w), static_cast<float>(h)};
    // Full-width banners are as wide as this screen, as on the desktop.
    host.environment().ads.screen_width_dp = screen_width_dp(screen_px);
    bool written = false;
    std::string write_error;
    // The drawing has to happen in this callback, while the app still exists. If it is not
    // reached, `written` stays false and the run is reported as failed.
    host.at_end = [&](App& app) {
        current = &app.runtime();
        DesktopOverlay overlay(app.ad_sdk(), app.consent());
        // Gives the runtime the size of the picture before it is rendered.
        app.runtime().input_state().screen = screen_px;
        renderer->render(app.runtime(), w, h, target.id(), [&](render::UiBatch& b) {
            draw_minimaps(b, app.runtime(), screen_px);
            overlay.draw(b, renderer->font(), screen_px);
            draw_notice(b, renderer->font(), app.runtime().notice(), screen_px);
        });
        // Waits until the drawing is complete before the pixels are read back.
        glFinish();
        written =
            render::write_png(*o.screenshot, render::read_pixels(target.id(), w, h), write_error);
        // Tried only after the PNG was written; a report that fails makes the whole run fail.
        if (written && o.ui_report)
            written = write_ui_report(app, screen_px, *o.ui_report, write_error);
    };
    int status = script ? host.run(*script) : host.run_until_quit(kScreenshotSeconds);
    // The runtime may be gone by now while the renderer still lives, so later messages go to err.
    current = nullptr;
    if (!written) {
        err << "citybus: no screenshot written: "
            << (write_error.empty() ? "the app quit before the end" : write_error) << '\n';
        // An error status from the run itself is kept; otherwise the missing output gives 2.
        return status ? status : 2;
    }
    return status;
}

}  // namespace cb
