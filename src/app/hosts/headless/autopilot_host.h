// The headless host of `--autopilot`: the app on the fixed clock of --fps with the autopilot
// as its input pump. Prints a line per level and a summary; run_autopilot returns 0 when
// every level was won, 1 when one was not, 2 for a bad plan or content.
#pragma once

#include <iosfwd>

#include "app/autopilot/autopilot.h"
#include "app/core/command_line.h"
#include "app/core/host.h"

namespace cb {

class AutopilotHost : public Host {
  public:
    AutopilotHost(const Options& options, Autopilot& pilot, std::ostream& out)
        : options_(options), pilot_(pilot), out_(out) {}
    double frame_seconds() override { return 1.0 / options_.fps; }
    Next pump(Loop& loop) override;
    void app_started(App& app) override;
    void trace(const std::string& line) override;
    // The game quit by itself before the autopilot was done.
    bool game_quit() const { return game_quit_; }

  private:
    const Options& options_;
    Autopilot& pilot_;
    std::ostream& out_;
    bool game_quit_ = false;
};

int run_autopilot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cb
