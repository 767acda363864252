// The headless front-end: the game with no window and no sound, on a clock of fixed frames
// (1/fps of real time each), driven by a scenario script. What it prints is the trace (with
// --trace), the results of `log`, and the reason a run failed.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "app/core/app.h"
#include "app/core/command_line.h"
#include "app/script/level_commands.h"
#include "app/script/script.h"

namespace cb {

class Headless {
  public:
    Headless(const Options& options, std::ostream& out, std::ostream& err);
    ~Headless();
    // Runs the script (or, without one, the app until it quits); returns the exit status.
    int run(const std::vector<ScriptCommand>& script);
    int run_until_quit(double max_seconds);
    // One script line, for programs that decide what to do next from what they see (soak
    // tests). Launches the app on first use; returns the exit status the line would give.
    int run_line(const std::string& line);

    App* app() { return app_.get(); }
    Environment& environment() { return env_; }

    // The desktop front-end's screenshot run draws through these: before every frame, and
    // once when the run has ended (passed or failed) while the app is still there.
    std::function<void(App&)> before_frame;
    std::function<void(App&)> at_end;

  private:
    struct Failure {
        std::string message;
    };
    void launch();
    void frames(long n);
    void execute(const ScriptCommand& c);
    void do_expect(const ScriptCommand& c);
    void do_press(const std::string& handler, double hold_seconds);
    void require_app(const char* what);
    void level_command(const ScriptCommand& c, bool check);

    Options options_;
    std::ostream& out_;
    std::ostream& err_;
    Environment env_;
    AppPaths paths_;
    std::unique_ptr<App> app_;
    bool quit_ = false;
    LevelCommandHost level_host_;
};

}  // namespace cb
