/*
 * Turns small integers in the store into loudness, control scheme, camera sensitivity and a
 * quality name. The object keeps no copy of them: a setting's button writes its key, then refresh
 * reads the store again for the labels, while apply passes loudness and sensitivity on to the
 * audio and the orbit pad. Update handles what must wait for the first frame, and closes a
 * controls page that came up by itself, which a help_left_ above zero marks.
 */
#include "menu/settings_panel.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/context.h"
#include "platform/input.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "state/shared_state.h"

namespace cb {

namespace {

constexpr const char* kSchemeNames[4] = {"BUTTONS", "TILT", "WHEEL", "JOYSTICK"};
// Indexed by the stored value, so the order must stay as it is: 0 reads MEDIUM, not LOW.
constexpr const char* kQualityNames[3] = {"MEDIUM", "LOW", "HIGH"};

// The scheme a level starts in: the steering wheel unless the player chose another.
int scheme_of(int stored) {
    // Stored values are one above the scheme index, which leaves 0 for no choice: 2 gives index 1,
    // TILT. Anything outside 1..4 falls back to the wheel, so the result is a valid index into
    // kSchemeNames.
    return stored >= 1 && stored <= 4 ? stored - 1 : MobileControls::kSteeringWheel;
}

bool any_input(Input& in) {
    if (in.touch_count() > 0) return true;
    for (const char* k : {"up", "down", "left", "right", "space", "escape", "w", "a", "s", "d"})
        if (in.key_down(k)) return true;
    return false;
}

}  // namespace

int SettingsPanel::stored(const char* key) const {
    return ctx().store().get(key);
}

int SettingsPanel::chosen_scheme() const {
    return scheme_of(stored(keys::control_scheme));
}

void SettingsPanel::fields(FieldVisitor& v) {
    v("panel", panel);
    v("help", help);
    v("volume_txt", volume_txt);
    v("scheme_txt", scheme_txt);
    v("sensitivity_txt", sensitivity_txt);
    v("quality_txt", quality_txt);
    v("controls", controls);
    v("camera_pad", camera_pad);
    v("first_level_help", first_level_help);
}

void SettingsPanel::handlers(HandlerVisitor& h) {
    h("open_settings", &SettingsPanel::open_settings);
    h("close_settings", &SettingsPanel::close_settings);
    h("volume_down", &SettingsPanel::volume_down);
    h("volume_up", &SettingsPanel::volume_up);
    h("next_scheme", &SettingsPanel::next_scheme);
    h("sensitivity_down", &SettingsPanel::sensitivity_down);
    h("sensitivity_up", &SettingsPanel::sensitivity_up);
    h("next_quality", &SettingsPanel::next_quality);
    h("open_help", &SettingsPanel::open_help);
    h("close_help", &SettingsPanel::close_help);
}

float SettingsPanel::loudness(int volume_down) {
    // The key counts steps down from full, so 3 gives 0.7 and an unset 0 gives full loudness.
    return 1.0f - static_cast<float>(std::clamp(volume_down, 0, 10)) / 10.0f;
}

float SettingsPanel::sensitivity(int step) {
    // Step -3 gives 0.25 and step 4 gives 2.0; the lower clamp keeps the factor above zero.
    return 1.0f + 0.25f * static_cast<float>(std::clamp(step, -3, 4));
}

void SettingsPanel::start() {
    apply();
    refresh();
}

void SettingsPanel::update() {
    if (first_update_) {
        first_update_ = false;
        // With no choice stored, the scheme the level has set up is left alone.
        if (controls && stored(keys::control_scheme) != 0)
            if (auto* mc = controls->get_component<MobileControls>())
                mc->set_scheme(chosen_scheme());
        if (first_level_help && stored(keys::help_seen) == 0) {
            // Marked as seen when it is shown, not when it closes, so leaving early does not bring
            // it back.
            ctx().store().set(keys::help_seen, 1);
            help->set_active(true);
            help_left_ = kHelpSeconds;
            // Skips the countdown and input check for this frame, so input already present cannot
            // close the page as it opens.
            return;
        }
    }
    if (help_left_ > 0) {
        // Unscaled time keeps the countdown independent of the game's time scale.
        help_left_ -= ctx().time().unscaled_delta();
        if (help_left_ <= 0 || any_input(ctx().input())) {
            help_left_ = 0;
            help->set_active(false);
        }
    }
}

void SettingsPanel::apply() {
    ctx().audio().set_player_volume(loudness(stored(keys::volume_down)));
    if (camera_pad)
        if (auto* pad = camera_pad->get_component<OrbitPad>())
            pad->sensitivity = sensitivity(stored(keys::camera_sensitivity));
}

void SettingsPanel::refresh() {
    // Rounded rather than cut off, because a float just below a whole percentage would otherwise
    // show one too low.
    volume_txt->text =
        std::to_string(static_cast<int>(std::lround(loudness(stored(keys::volume_down)) * 100))) +
        "%";
    scheme_txt->text = kSchemeNames[chosen_scheme()];
    sensitivity_txt->text = std::to_string(static_cast<int>(
                                std::lround(sensitivity(stored(keys::camera_sensitivity)) * 100))) +
                            "%";
    int q = stored(keys::graphics_quality);
    quality_txt->text = kQualityNames[q >= 0 && q <= 2 ? q : 0];
}

void SettingsPanel::step_key(const char* key, int by, int lo, int hi) {
    // The clamp follows the addition, so a press at either end changes nothing and an out-of-range
    // stored value is pulled back.
    ctx().store().set(key, std::clamp(stored(key) + by, lo, hi));
    apply();
    refresh();
}

void SettingsPanel::open_settings() {
    refresh();
    panel->set_active(true);
}

void SettingsPanel::close_settings() {
    panel->set_active(false);
}

void SettingsPanel::volume_down() {
    step_key(keys::volume_down, 1, 0, 10);
}

void SettingsPanel::volume_up() {
    // Louder means fewer steps down, hence the minus.
    step_key(keys::volume_down, -1, 0, 10);
}

void SettingsPanel::next_scheme() {
    // Cycle through the four schemes, starting from the wheel.
    int next = (chosen_scheme() + 1) % 4;
    ctx().store().set(keys::control_scheme, next + 1);
    if (controls)
        if (auto* mc = controls->get_component<MobileControls>()) mc->set_scheme(next);
    refresh();
}

void SettingsPanel::sensitivity_down() {
    step_key(keys::camera_sensitivity, -1, -3, 4);
}

void SettingsPanel::sensitivity_up() {
    step_key(keys::camera_sensitivity, 1, -3, 4);
}

void SettingsPanel::next_quality() {
    int q = stored(keys::graphics_quality);
    // Cycles MEDIUM, LOW, HIGH and back: 2 becomes 3 % 3 = 0.
    ctx().store().set(keys::graphics_quality, (std::clamp(q, 0, 2) + 1) % 3);
    refresh();
}

void SettingsPanel::open_help() {
    // Zero stops the countdown, so a page opened by hand stays until close_help.
    help_left_ = 0;
    help->set_active(true);
}

void SettingsPanel::close_help() {
    help_left_ = 0;
    help->set_active(false);
}

}  // namespace cb
