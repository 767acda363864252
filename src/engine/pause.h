// The app's pause and its reasons. The app is paused while any reason holds; each reason is
// set and cleared by its own source only, and the app resumes when none holds any more:
//   focus_lost      the window lost the keyboard focus (desktop host);
//   minimised       the window is minimised (desktop host);
//   background      the app went to the background (a script's `app pause`, a hidden page);
//   full_screen_ad  a full-screen ad covers the game (App, from the ad service).
// So an ad that closes while the app is in the background leaves it paused, and a return
// from the background while an ad is up returns to the ad, as a phone does.
#pragma once

#include <cstdint>

namespace cb {

enum class PauseReason : std::uint8_t { focus_lost, minimised, background, full_screen_ad };

class Pause {
  public:
    // Sets or clears one reason; true when the app's paused state changed with it.
    bool set(PauseReason reason, bool holds) {
        const bool was = paused();
        const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(reason));
        reasons_ = holds ? static_cast<std::uint8_t>(reasons_ | bit)
                         : static_cast<std::uint8_t>(reasons_ & ~bit);
        return paused() != was;
    }
    bool holds(PauseReason reason) const {
        return (reasons_ >> static_cast<unsigned>(reason)) & 1u;
    }
    bool paused() const { return reasons_ != 0; }

  private:
    std::uint8_t reasons_ = 0;
};

}  // namespace cb
