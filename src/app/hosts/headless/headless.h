// The headless host: the game with no window and no sound on a clock of fixed frames (1/fps
// of real time each), its input a scenario script. What it prints is the trace (with
// --trace), the results of `log`, and the reason a run failed; the error log goes to stderr. The
// screenshot run is this host with a presenter (hosts/desktop/screenshot_host.h).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "app/core/command_line.h"
#include "app/core/host.h"
#include "app/core/loop.h"
#include "app/script/script.h"
#include "app/script/script_runner.h"

namespace cb {

class Headless : public Host {
  public:
    Headless(const Options& options, std::ostream& out, std::ostream& err);
    ~Headless() override;
    // Runs the script (or, without one, the app until it quits); returns the exit status.
    int run(const std::vector<ScriptCommand>& script);
    int run_until_quit(double max_seconds);
    // One script line, for programs that decide what to do next from what they see (soak
    // tests). Launches the app on first use; returns the exit status the line would give.
    int run_line(const std::string& line);

    App* app() { return loop_.app(); }
    Environment& environment() { return loop_.environment(); }

    // Once the run has ended (passed or failed) while the app is still there.
    std::function<void(App&)> at_end;

    // Host
    double frame_seconds() override { return 1.0 / options_.fps; }
    Next pump(Loop& loop) override;
    void app_started(App& app) override;
    void trace(const std::string& line) override;
    void error(const std::string& message) override;

  protected:
    const Options& options() const { return options_; }
    // The exit status of the script or frames just run; 2 and the message on a content error.
    int finish(bool with_line);

  private:
    Options options_;
    std::ostream& out_;
    std::ostream& err_;
    Loop loop_;
    ScriptRunner script_;
};

}  // namespace cb
