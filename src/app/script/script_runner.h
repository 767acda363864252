// Runs a scenario script on the loop: commands run one after another inside the host's
// input pump, and a command that needs frames (wait, frames, hold, drag, drive, level, ...)
// waits for the loop's next steps instead of running them, so nothing blocks a step.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/core/task.h"
#include "app/script/level_commands.h"
#include "app/script/script.h"

namespace cb {

class App;
class Loop;

class ScriptRunner {
  public:
    // `out` takes what `log` prints; `fps` is the loop's fixed clock.
    ScriptRunner(Loop& loop, int fps, std::ostream& out);

    // Starts the commands (copied), or `seconds` of frames with no script.
    void start(std::vector<ScriptCommand> commands);
    void start_frames(double seconds);
    // From the host's pump: runs on until the script waits for a frame (true) or has ended
    // (false). A command that fails ends the script; failure() says why.
    bool advance();
    bool busy() const { return runner_.busy(); }

    struct Failure {
        int line = 0;  // 0 when not from a script line
        std::string message;
    };
    const std::optional<Failure>& failure() const { return failure_; }

  private:
    friend struct CommandTable;  // the rows of app/script/commands.cpp run these
    Task run_all();
    Task execute(const ScriptCommand& c);
    Task frames(long n);
    Task press(const std::string& handler, double hold_seconds);
    Task touch(const ScriptCommand& c);
    Task pinch(double delta);
    Task scroll(double value);
    Task level_command(Task (*command)(LevelCommandHost&, const ScriptCommand&),
                       const ScriptCommand& c);
    void level_check(const ScriptCommand& c);
    void ads(const ScriptCommand& c);
    App& require_app(const char* what);

    Loop& loop_;
    int fps_;
    std::ostream& out_;
    std::vector<ScriptCommand> commands_;
    int line_ = 0;
    TaskRunner runner_;
    std::optional<Failure> failure_;
    LevelCommandHost level_host_;
};

}  // namespace cb
