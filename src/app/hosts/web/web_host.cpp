/*
 * Connects the page to the game loop. prepare parses any script, launches the app and then builds
 * the renderer and sound, and it must succeed before animation_frame is of use. Each animation
 * frame refits the canvas and steps the loop, which calls back for the frame time, for input
 * (pump) and for drawing (present). Player input passes the overlay before it reaches the game,
 * while a script replaces it entirely. The first call of end settles the outcome, and from then on
 * animation frames do nothing.
 */
#include "app/hosts/web/web_host.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "app/core/app.h"
#include "app/core/controls.h"
#include "app/core/data_dir.h"
#include "app/hosts/desktop/desktop_minimap.h"
#include "audio/sound_output.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"
#include "render/renderer.h"

namespace cb {

namespace {

// A script run: steps for this long each animation frame, and draws this often.
constexpr double kScriptStepBudget = 0.03;
constexpr double kScriptDrawInterval = 0.25;

double now_seconds() {
    return emscripten_get_now() / 1000.0;
}

// A file's size and modification time, or "" when it is not there.
std::string file_state(const std::filesystem::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return "";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// Carries over just what the page decides; the other options keep their defaults.
Options web_options(const web::PageStart& page) {
    Options o;
    o.data_dir = WebHost::kDataDir;
    o.fresh = page.fresh;
    o.trace = page.trace;
    return o;
}

}  // namespace

// page_ is declared ahead of loop_, so it is already filled when web_options reads it here.
// Swapping the two members would break that.
WebHost::WebHost(web::PageStart page)
    : page_(std::move(page)),
      loop_(std::make_unique<Loop>(*this, prepare_app_paths(web_options(page_)))) {}

WebHost::~WebHost() {
    // The renderer and the sound were given a log callback that refers to the app's runtime, so
    // they go before the loop that holds the app.
    renderer_.reset();
    sound_.reset();
    loop_.reset();
}

bool WebHost::prepare() {
    if (page_.script_name) {
        if (!page_.script) {
            end("citybus: fail " + (page_.script_error.empty()
                                        ? "cannot read script " + *page_.script_name
                                        : page_.script_error));
            return false;
        }
        auto parsed = parse_script(*page_.script);
        if (auto* e = std::get_if<ScriptError>(&parsed)) {
            end("citybus: fail " + *page_.script_name + ":" + std::to_string(e->line) + ": " +
                e->message);
            return false;
        }
        commands_ = std::get<std::vector<ScriptCommand>>(std::move(parsed));
        // The 60 here must agree with the 1/60 s that frame_seconds returns for a script.
        script_ = std::make_unique<ScriptRunner>(*loop_, 60, std::cout);
        script_->start(*commands_);
    } else {
        // The player answers the consent form in its dialog, as on the desktop.
        loop_->environment().consent = SimConsentMode::pending;
    }
    // The size is settled before the launch because app_started copies width_ and height_ into the
    // input state.
    fit_canvas();
    try {
        controls_ = read_controls(loop_->paths().content_dir / "controls.json");
        loop_->launch();
    } catch (const ContentError& e) {
        web::show_message(std::string("The game's content could not be read: ") + e.what());
        end("citybus: fail content error: " + std::string(e.what()));
        return false;
    }
    Runtime& rt = loop_->app()->runtime();
    auto log = [&rt](const std::string& m) { rt.device().log_error(m); };
    try {
        renderer_ = std::make_unique<render::Renderer>(loop_->paths().content_dir, log);
    } catch (const std::exception& e) {
        web::show_message(std::string("The graphics could not start: ") + e.what());
        end("citybus: fail renderer: " + std::string(e.what()));
        return false;
    }
    sound_ = std::make_unique<SoundOutput>(loop_->paths().content_dir, log);
    // This is the baseline for flush_if_saved. A file that does not exist yet is listed too, with
    // an empty state, so its creation later counts as a change.
    for (const auto& f : game_files(loop_->paths().data_dir))
        save_state_.emplace_back(f, file_state(f));
    // A fresh start removed files the browser still holds.
    if (page_.fresh) web::flush_save();
    return true;
}

void WebHost::fit_canvas() {
    double css_w = 0, css_h = 0;
    web::canvas_css_size(css_w, css_h);
    const double ratio = web::device_pixel_ratio();
    // Rounds to the nearest device pixel: 411.4 CSS pixels at a ratio of 2.625 are 1079.925, which
    // becomes 1080. The lower bound of 1 keeps a collapsed canvas from giving a zero size.
    width_ = std::max(1, static_cast<int>(css_w * ratio + 0.5));
    height_ = std::max(1, static_cast<int>(css_h * ratio + 0.5));
    web::set_canvas_size(width_, height_);
    // The input needs the height as well as the ratio, since it turns the page's downward y into
    // an upward one.
    input_.set_scale(static_cast<float>(ratio), static_cast<float>(height_));
}

double WebHost::frame_seconds() {
    if (script_) return 1.0 / 60;
    double now = now_seconds();
    // With last_ at 0, on the first frame or after a background change, there is nothing to
    // measure from, so one nominal frame is used.
    double dt = last_ > 0 ? now - last_ : 1.0 / 60;
    last_ = now;
    return dt;
}

void WebHost::set_background(bool background) {
    // A repeated report of the same state must not release the pointers, flush or reset the clock
    // again.
    if (background == background_) return;
    background_ = background;
    if (App* app = loop_->app()) {
        if (background) input_.release_all(app->runtime());
        if (background) web::flush_save();
    }
    // The time away is not a frame's time.
    last_ = 0;
}

void WebHost::keys(Runtime& rt) {
    // The game's own key bindings (the horn's H) read the held keys; only Esc is the host's.
    const bool blocking = overlay_->blocking();
    // The overlay is offered Esc first, and go_back runs only if it declines and was not blocking
    // on entry. As blocking is read before the loop, a second Esc in the same frame is still
    // judged by the state before the first.
    for (const auto& k : input_.take_key_presses())
        if (k == "escape" && !overlay_->escape() && !blocking) go_back(rt, controls_);
    // Nothing here uses the releases, but they are drained so that the queue does not grow.
    input_.take_key_releases();
}

Host::Next WebHost::pump(Loop& loop) {
    App* app = loop.app();
    // A script is the input, as with --script: what it sets holds until it sets it again.
    if (script_) {
        // The queues are emptied even though the script is the input; otherwise the page's events
        // would pile up for the whole run.
        input_.take_pointer_events();
        input_.take_key_presses();
        input_.take_key_releases();
        if (app)
            app->runtime().input_state().screen = {static_cast<float>(width_),
                                                   static_cast<float>(height_)};
        return script_->advance() ? Next::frame : Next::stop;
    }
    if (app) {
        Runtime& rt = app->runtime();
        const Vec2 screen{static_cast<float>(width_), static_cast<float>(height_)};
        // This zeroes the pointers' deltas, so it has to come before the events below add to them.
        input_.begin_frame();
        for (const auto& e : input_.take_pointer_events()) {
            auto held = std::find(overlay_pointers_.begin(), overlay_pointers_.end(), e.id);
            bool taken = false;
            if (e.kind == WebPointerEvent::Kind::down && overlay_->pointer_down(e.at, screen)) {
                // The overlay keeps the pointer until it goes up: its moves and its release are
                // withheld from the game, which never saw the press. The iterator held may be
                // invalid after this push_back and is not used again.
                overlay_pointers_.push_back(e.id);
                taken = true;
            } else if (held != overlay_pointers_.end()) {
                if (e.kind == WebPointerEvent::Kind::up) {
                    overlay_->pointer_up(e.at, screen);
                    overlay_pointers_.erase(held);
                }
                taken = true;
            }
            if (!taken) input_.apply(rt, e);
        }
        keys(rt);
        InputState& in = rt.input_state();
        // Runs after the events are applied, so the touches it writes out include this frame's
        // presses, moves and releases.
        input_.end_frame(in);
        in.screen = screen;
        loop.environment().ads.screen_width_dp = static_cast<int>(screen.x / pixels_per_dp(screen));
    }
    return app ? Next::frame : Next::stop;
}

void WebHost::flush_if_saved() {
    bool changed = false;
    // Goes through every file even after a change is found. Stopping early would leave later
    // states stale and cause another flush on the next call.
    for (auto& [path, state] : save_state_) {
        std::string now = file_state(path);
        if (now != state) {
            state = std::move(now);
            changed = true;
        }
    }
    if (changed) web::flush_save();
}

void WebHost::present(Loop& loop) {
    App* app = loop.app();
    if (!app) return;
    Runtime& rt = app->runtime();
    // The page's reason to pause; a full-screen ad is App's (engine/pause.h).
    rt.set_pause_reason(PauseReason::background, background_);
    // Sound and saving come before the early return below, so they keep pace with the steps of a
    // script whose drawing is skipped.
    sound_->sync(rt);
    flush_if_saved();
    if (script_ && !page_.watch) {
        // A script plays faster than it is drawn.
        double now = now_seconds();
        // A negative last_draw_ forces a draw. After a draw at 10.0 s, a call at 10.2 s returns
        // here and one at 10.3 s draws.
        if (last_draw_ >= 0 && now - last_draw_ < kScriptDrawInterval) return;
        last_draw_ = now;
    }
    const Vec2 screen{static_cast<float>(width_), static_cast<float>(height_)};
    renderer_->render(rt, width_, height_, 0, [&](render::UiBatch& b) {
        draw_minimaps(b, rt, screen);
        overlay_->draw(b, renderer_->font(), screen);
        draw_notice(b, renderer_->font(), rt.notice(), screen);
    });
    // The page is told once, after the first render has returned.
    if (!std::exchange(drawn_, true)) web::page_started();
}

void WebHost::app_started(App& app) {
    // pump and present use the overlay without a null check, so it is made here, before the app
    // starts.
    overlay_ = std::make_unique<DesktopOverlay>(app.ad_sdk(), app.consent());
    app.runtime().input_state().screen = {static_cast<float>(width_), static_cast<float>(height_)};
    app.start();
}

void WebHost::scene_loaded(App& app) {
    // prepare launches the app before it makes the renderer and the sound, so a scene can load
    // while both are still null.
    if (renderer_) renderer_->forget_scene_objects();
    if (sound_) sound_->forget_scene_objects(&app.runtime().kept());
}

void WebHost::trace(const std::string& line) {
    if (page_.trace) std::cout << line << '\n';
}

void WebHost::error(const std::string& line) {
    std::cerr << "citybus: " << line << '\n';
}

void WebHost::open_url(const std::string& url) {
    if (!web::open_in_new_tab(url))
        std::cerr << "citybus: not opened (not http or https): " << url << '\n';
}

void WebHost::haptic(HapticPulse pulse, float strength) {
    const bool heavy = pulse == HapticPulse::heavy_impact;
    // A strength of 0 skips the vibration but still reaches the gamepads, with zero magnitudes.
    if (strength > 0) web::vibrate(heavy ? 60 : 12);
    input_.rumble(heavy, strength);
}

void WebHost::end(const std::string& title) {
    // The first outcome stands; later calls change neither the title nor the output.
    if (std::exchange(ended_, true)) return;
    if (page_.script_name) web::set_title_after_flush(title);
    std::cout << title << '\n';
}

void WebHost::animation_frame() {
    if (ended_) return;
    fit_canvas();
    const double start = now_seconds();
    // An unwatched script repeats steps until 0.03 s of this animation frame are used; otherwise
    // the body runs once. The time is checked after a step, so even a slow one makes progress.
    do {
        if (!loop_->step()) {
            // The order matters: a content error also stops a scripted run, and would be reported
            // as a pass if the script were asked first.
            if (!loop_->error().empty()) {
                web::show_message("The game's content could not be read: " + loop_->error());
                end("citybus: fail content error: " + loop_->error());
            } else if (script_) {
                if (const auto& f = script_->failure())
                    end("citybus: fail " +
                        (f->line ? "line " + std::to_string(f->line) + ": " : "") + f->message);
                else
                    end("citybus: pass");
                // The end as it stands, drawn once more.
                last_draw_ = -1;
                if (App* app = loop_->app()) {
                    (void)app;
                    present(*loop_);
                }
            } else {
                web::show_message("CityBus has closed. Reload the page to play again.");
                end("citybus: quit");
            }
            emscripten_cancel_main_loop();
            return;
        }
    } while (script_ && !page_.watch && now_seconds() - start < kScriptStepBudget);
}

}  // namespace cb
