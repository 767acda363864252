// The player's settings, from the menu and the pause panel: loudness, the level's control
// scheme, camera sensitivity and graphics quality, each kept in the store under a key of
// its own, and a page that shows the controls. The loudness scales what the sound toggle
// lets through (heard = master volume x loudness), so the toggle keeps its meaning.
//
// Store keys (0, the default, is the game as it comes): "volume_down" steps of 10% below
// full loudness (0..10); "control_scheme" the scheme a level starts in, plus one (0: the
// steering wheel); "camera_sensitivity" steps of 25% about 100% (-3..4); "graphics_quality"
// 0 medium, 1 low, 2 high (the renderer reads it); "help_seen" 1 once the controls page has
// been shown by itself.
//
// Hooks: start applies the loudness and the sensitivity; the first update, after the level's
// own set-up has chosen the steering wheel, applies a chosen scheme and, on a save's first
// level, shows the controls page. The page takes no presses: it goes at the first touch or
// key or after kHelpSeconds, so nothing (a script neither) is ever held up by it.
#pragma once

#include <string>

#include "platform/behaviour.h"
#include "platform/ui.h"

namespace cb {

class SettingsPanel : public Behaviour {
  public:
    static constexpr const char* kTypeName = "SettingsPanel";
    static constexpr double kHelpSeconds = 12;

    GameObject* panel = nullptr;
    GameObject* help = nullptr;
    Label* volume_txt = nullptr;
    Label* scheme_txt = nullptr;
    Label* sensitivity_txt = nullptr;
    Label* quality_txt = nullptr;
    // The level's driving controls (none in the menu), whose scheme a setting chooses.
    GameObject* controls = nullptr;
    // The level's orbit pad (none in the menu), whose drags the sensitivity scales.
    GameObject* camera_pad = nullptr;
    // Show the controls page on a save's first level.
    bool first_level_help = false;

    void fields(FieldVisitor& v) override;
    void handlers(HandlerVisitor& h) override;
    void start() override;
    void update() override;

    void open_settings();
    void close_settings();
    void volume_down();
    void volume_up();
    void next_scheme();
    void sensitivity_down();
    void sensitivity_up();
    void next_quality();
    void open_help();
    void close_help();

    static float loudness(int volume_down);
    static float sensitivity(int step);

  private:
    int stored(const char* key) const;
    int chosen_scheme() const;
    void step_key(const char* key, int by, int lo, int hi);
    void apply();
    void refresh();
    bool first_update_ = true;
    double help_left_ = 0;
};

}  // namespace cb
