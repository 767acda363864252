// Where the simulated services' pictures sit on the screen: the banners at their anchors
// and sizes, a full-screen ad's card and close button, the consent form's dialog and its
// buttons. The desktop draws and hit-tests them from here, and the UI report lists them.
// Rectangles are screen pixels, origin bottom-left.
#pragma once

#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"

namespace cb {

class SimAdSdk;
class SimConsent;

// Pixels per density-independent pixel of the simulated phone: the game canvases' unit (1
// at 720 pixels high, less on a screen narrower than 960 units, as a portrait phone).
float pixels_per_dp(Vec2 screen);
// The screen's width in those units, as the ad SDK sizes full-width banners by it.
int screen_width_dp(Vec2 screen);

// The banners on screen, in the SDK's creation order.
std::vector<Rect2> banner_rects(const SimAdSdk& ads, Vec2 screen);

struct OverlayLayout {
    // A full-screen ad counts down this long on screen before it may be closed.
    static constexpr double kAdSeconds = 5.0;
    std::optional<Rect2> dialog, accept, decline;  // consent form
    std::optional<Rect2> ad_card, ad_close;        // full-screen ad
    bool ad_closable = false;
    bool ad_rewarded = false;
    double ad_seconds_left = 0;
};
OverlayLayout overlay_layout(const SimAdSdk& ads, const SimConsent& consent, Vec2 screen);

}  // namespace cb
