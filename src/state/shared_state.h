// The values shared between scenes for the life of the app process, and the store's keys.
//
// The statics are class-level variables of `mainmanu`, `gameplay` and `AdsManager`: those
// classes derive from the holders below, so game code writes `mainmanu::pk_levelno` as
// anywhere else. They start at zero at every app start (reset_shared_state()).
#pragma once

#include <string_view>
#include <variant>
#include <vector>

namespace cb {

// Levels of each mode (pick-and-drop, parking), numbered from 1.
inline constexpr int kLevelsPerMode = 10;

struct mainmanu_shared {
    static inline bool forsound = false;       // sound muted
    static inline int forbus = 0;              // bus shown in the showroom, 1..6
    static inline int formode = 0;             // 1 pick-and-drop, 2 parking
    static inline int pk_levelno = 0;          // chosen pick-and-drop level, 0 none
    static inline int pr_levelno = 0;          // chosen parking level, 0 none
    static inline int reward_coins_count = 0;  // what a rewarded video pays: 2 coins, 1 toll pass
};

struct gameplay_shared {
    static inline int ad_count = 0;  // 1 once a level scene started in this app run
};

struct AdsManager_shared {
    static inline int r_count = 0;  // toll pass: 1 none pending, 2 granted and unused
};

// Every shared static back to zero (false): the state of a fresh app process.
void reset_shared_state();

// The statics by name ("mainmanu.pk_levelno"), for scenario scripts and tools.
struct SharedStatic {
    std::string_view name;
    std::variant<int*, bool*> value;
};
const std::vector<SharedStatic>& shared_statics();

// Keys of the persistent store.
namespace keys {
inline constexpr const char* coins = "coins";
inline constexpr const char* bonus = "c";
inline constexpr const char* levels = "levels";    // highest open pick-and-drop level
inline constexpr const char* levelss = "levelss";  // highest open parking level
// "bus2".."bus6": bus k owned.
inline constexpr const char* bus[7] = {nullptr, nullptr, "bus2", "bus3", "bus4", "bus5", "bus6"};
inline constexpr const char* Controled = "Controled";
inline constexpr const char* Controlhead = "Controlhead";
inline constexpr const char* Controlmirror = "Controlmirror";
inline constexpr const char* Controlcam = "Controlcam";
inline constexpr const char* Controlleft = "Controlleft";
inline constexpr const char* Controlright = "Controlright";
// The player's settings (menu/settings_panel.h); 0, the default, is the game as it comes.
inline constexpr const char* volume_down = "volume_down";
inline constexpr const char* control_scheme = "control_scheme";
inline constexpr const char* camera_sensitivity = "camera_sensitivity";
inline constexpr const char* graphics_quality = "graphics_quality";
inline constexpr const char* help_seen = "help_seen";
// The in-level toggles, written to 0 at every level start.
inline constexpr const char* control_toggles[6] = {Controled,  Controlhead, Controlmirror,
                                                   Controlcam, Controlleft, Controlright};
}  // namespace keys

}  // namespace cb
