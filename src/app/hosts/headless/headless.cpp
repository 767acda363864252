/*
 * Runs the game to a scripted end without a window. Each run method hands the script runner its
 * commands or a time limit, then lets the loop call pump, which asks for another frame until the
 * runner has nothing left. The outcome is read only afterwards, by finish, which turns it into the
 * exit status. run closes the loop when it is done, while run_until_quit and run_line leave it
 * open.
 */
#include "app/hosts/headless/headless.h"

#include <iostream>

#include "app/core/data_dir.h"
#include "app/core/screen_layout.h"
#include "engine/runtime.h"
#include "engine/scene_loader.h"

namespace cb {

Headless::Headless(const Options& options, std::ostream& out, std::ostream& err)
    : options_(options),
      out_(out),
      err_(err),
      loop_(*this, prepare_app_paths(options)),
      script_(loop_, options.fps, out) {
    // Full-width banners are as wide as the window, in the canvases' units, as on a phone.
    const Vec2 screen{static_cast<float>(options.window_width),
                      static_cast<float>(options.window_height)};
    loop_.environment().ads.screen_width_dp = screen_width_dp(screen);
}

Headless::~Headless() = default;

Host::Next Headless::pump(Loop&) {
    return script_.advance() ? Next::frame : Next::stop;
}

void Headless::app_started(App& app) {
    app.runtime().input_state().screen = {static_cast<float>(options_.window_width),
                                          static_cast<float>(options_.window_height)};
}

void Headless::trace(const std::string& line) {
    if (options_.trace) out_ << line << '\n';
}

void Headless::error(const std::string& message) {
    err_ << "citybus: " << message << '\n';
}

int Headless::finish(bool with_line) {
    // A content error outranks a script failure: a run with both prints the first and gives 2.
    if (!loop_.error().empty()) {
        err_ << "content error: " << loop_.error() << '\n';
        return 2;
    }
    int status = 0;
    if (const auto& f = script_.failure()) {
        // A line of 0 gets no prefix.
        if (with_line && f->line)
            err_ << "line " << f->line << ": " << f->message << '\n';
        else
            err_ << f->message << '\n';
        status = 1;
    }
    return status;
}

int Headless::run_until_quit(double max_seconds) {
    script_.start_frames(max_seconds);
    loop_.run();
    int status = finish(true);
    // A failed script (status 1) still reaches at_end; status 2 does not.
    if (status != 2 && loop_.app() && at_end) at_end(*loop_.app());
    return status;
}

int Headless::run(const std::vector<ScriptCommand>& script) {
    script_.start(script);
    loop_.run();
    int status = finish(true);
    // The callback is handed the loop's app, so it has to come before close.
    if (status != 2 && loop_.app() && at_end) at_end(*loop_.app());
    loop_.close();
    return status;
}

int Headless::run_line(const std::string& line) {
    auto parsed = parse_script(line);
    // A line that does not parse returns before the loop is touched.
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        err_ << e->message << '\n';
        return 2;
    }
    script_.start(std::get<std::vector<ScriptCommand>>(parsed));
    loop_.run();
    return finish(false);
}

}  // namespace cb
