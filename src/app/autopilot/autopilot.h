// The autopilot: plays levels of the game as a player would, to show that each can be won.
//
// It taps the start screen's play button, enters each level as the menu's level button does
// (the mode and level number, then the level scene), and in the level drives through the
// player's means only: on-screen buttons (engine start, the passenger panel's OK, the toll's
// pay and video buttons, the completion panel's next level), the game controller's throttle,
// brake and steering axes, and the gear lever. Full-screen ads are closed after a moment, and
// a rewarded video it asked for at a toll is watched to its end. It reads the scene as a
// player reads the screen (LevelPilot says what it looks at) and never moves the bus or sets
// its speed.
//
// drive() runs once a frame, before the frame, from the input pump of a host: the headless
// autopilot (hosts/headless/autopilot_host.h) or the desktop window, so that a person can
// watch the bus drive.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cb {

class Runtime;
class LevelPilot;
struct PlayerInput;

struct AutopilotLevel {
    bool parking = false;
    int number = 1;
    std::string name() const;  // "pk 3", "pr 10"
};

struct AutopilotResult {
    AutopilotLevel level;
    bool won = false;
    double game_seconds = 0;  // from the level's first frame to its completion panel
    double real_seconds = 0;  // wall-clock time the level took to run
    int touches = 0;          // chances lost to marked obstacles
    int bumps = 0;            // knocks against anything else solid (traffic, kerbs)
    std::string why;          // what went wrong, when not won
};

// "pk 3: won in 212.4 s of game time, 0 touches", or "... lost after ...: why".
std::string describe(const AutopilotResult& r);

class Autopilot {
  public:
    // "pk N", "pr N" (N from 1 to 10) or "all" (pick-and-drop 1 to 10, then parking 1 to 10);
    // nullopt for anything else.
    static std::optional<std::vector<AutopilotLevel>> plan(std::string_view text);

    explicit Autopilot(std::vector<AutopilotLevel> levels);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Once a frame, before the frame runs: looks at the game and sets the player's input.
    void drive(Runtime& rt);

    bool done() const { return next_ >= levels_.size() && phase_ == Phase::finished; }
    const std::vector<AutopilotResult>& results() const { return results_; }
    bool all_won() const;
    // Called as each level ends.
    std::function<void(const AutopilotResult&)> on_result;
    // When set, told once a second what the bus is doing (the --trace lines).
    std::function<void(const std::string&)> trace;

  private:
    enum class Phase { booting, entering, playing, leaving, finished };

    void handle_ads(Runtime& rt, bool watch);
    void apply(Runtime& rt, const PlayerInput& in);
    void enter(Runtime& rt, const AutopilotLevel& level);
    void finish_level(Runtime& rt, bool won, const std::string& why);

    std::vector<AutopilotLevel> levels_;
    std::vector<AutopilotResult> results_;
    std::size_t next_ = 0;
    Phase phase_ = Phase::booting;
    std::unique_ptr<LevelPilot> pilot_;
    double phase_since_ = 0;     // real time the phase began
    double level_started_ = -1;  // game time the level's driving began
    double level_real_started_ = 0;
    double last_tap_ = -10;
    bool watch_ = false;
};

}  // namespace cb
