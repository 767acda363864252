/*
 * Lets the autopilot play a list of levels through the normal loop and sums up the outcome. pump
 * has the pilot act on the runtime and then asks for a frame, until the pilot is done or the app
 * is gone. run_autopilot returns 0 when all levels were won, 1 when one was not or the game quit,
 * and 2 for a bad level list or a content error.
 */
#include "app/hosts/headless/autopilot_host.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/core/data_dir.h"
#include "app/core/loop.h"
#include "engine/runtime.h"

namespace cb {

Host::Next AutopilotHost::pump(Loop& loop) {
    if (!loop.app()) {
        // Kept so that run_autopilot can tell a game that quit from a finished plan.
        game_quit_ = loop.quit();
        return Next::stop;
    }
    if (pilot_.done()) return Next::stop;
    pilot_.drive(loop.app()->runtime());
    return Next::frame;
}

void AutopilotHost::app_started(App& app) {
    app.start();
}

void AutopilotHost::trace(const std::string& line) {
    if (options_.trace) out_ << line << '\n';
}

int run_autopilot(const Options& options, std::ostream& out, std::ostream& err) {
    auto levels = Autopilot::plan(options.autopilot.value_or(""));
    if (!levels) {
        err << "citybus: --autopilot needs pk N, pr N or all\n";
        return 2;
    }
    Autopilot pilot(*levels);
    // std::endl flushes, so each result shows as soon as its level ends.
    pilot.on_result = [&](const AutopilotResult& r) { out << describe(r) << std::endl; };
    if (options.trace) pilot.trace = [&](const std::string& line) { out << line << '\n'; };
    AutopilotHost host(options, pilot, out);
    Loop loop(host, prepare_app_paths(options));
    const auto started = std::chrono::steady_clock::now();
    if (loop.run() == 2) {
        err << "content error: " << loop.error() << '\n';
        return 2;
    }
    if (host.game_quit()) {
        err << "citybus: the game quit while the autopilot was driving\n";
        return 1;
    }
    double game = 0;
    int won = 0;
    for (const auto& r : pilot.results()) {
        game += r.game_seconds;
        won += r.won ? 1 : 0;
    }
    char line[160];
    std::snprintf(
        line, sizeof line, "autopilot: %d of %zu levels won, %.1f s of game time in %.1f s\n", won,
        pilot.results().size(), game,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    out << line;
    return pilot.all_won() ? 0 : 1;
}

}  // namespace cb
