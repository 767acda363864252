/*
 * Computes where the simulated banners, full-screen ad and consent form lie for a given screen
 * size. Sizes are given in density-independent units and multiplied by one scale factor taken from
 * the screen, then held to the screen or a share of it where they could grow too large. Nothing is
 * stored between calls, so the result follows the services' current state and a resized window.
 */
#include "app/core/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "sdk/sim_ad_sdk.h"
#include "sdk/sim_consent.h"

namespace cb {

namespace {

Rect2 centred(Vec2 c, Vec2 size) {
    return {{c.x - size.x / 2, c.y - size.y / 2}, {c.x + size.x / 2, c.y + size.y / 2}};
}

}  // namespace

// The tighter side decides: 1280x720 gives min(1, 1.33) = 1, and a portrait 720x1280 gives
// min(1.78, 0.75) = 0.75. The floor of 0.25 also keeps the division in screen_width_dp away from
// zero.
float pixels_per_dp(Vec2 screen) {
    return std::max(std::min(screen.y / 720.0f, screen.x / 960.0f), 0.25f);
}

// On 720x1280 the scale is 0.75, so the width is 960 units.
int screen_width_dp(Vec2 screen) {
    // Rounded, not cut: 1024 / (768 / 720) is 959.99..., and a banner one unit short shows.
    return static_cast<int>(std::lround(screen.x / pixels_per_dp(screen)));
}

std::vector<Rect2> banner_rects(const SimAdSdk& ads, Vec2 screen) {
    std::vector<Rect2> out;
    const float k = pixels_per_dp(screen);
    for (const auto& b : ads.visible_banners()) {
        Vec2 size{static_cast<float>(b.width) * k, static_cast<float>(b.height) * k};
        // Held to the screen so that the centred and right-hand positions below never go negative.
        size.x = std::min(size.x, screen.x);
        size.y = std::min(size.y, screen.y);
        // These place the banner's lower-left corner, and y grows upwards, so the top edge is
        // screen.y - size.y and the bottom is 0.
        float left = 0, centre_x = (screen.x - size.x) / 2, right = screen.x - size.x;
        float top = screen.y - size.y, middle_y = (screen.y - size.y) / 2, bottom = 0;
        Vec2 at;
        switch (b.position) {
            case AdPosition::top:
                at = {centre_x, top};
                break;
            case AdPosition::bottom:
                at = {centre_x, bottom};
                break;
            case AdPosition::top_left:
                at = {left, top};
                break;
            case AdPosition::top_right:
                at = {right, top};
                break;
            case AdPosition::bottom_left:
                at = {left, bottom};
                break;
            case AdPosition::bottom_right:
                at = {right, bottom};
                break;
            case AdPosition::center:
                at = {centre_x, middle_y};
                break;
        }
        out.push_back({at, at + size});
    }
    return out;
}

OverlayLayout overlay_layout(const SimAdSdk& ads, const SimConsent& consent, Vec2 screen) {
    OverlayLayout l;
    const float s = pixels_per_dp(screen);
    Vec2 c = screen * 0.5f;
    // A full-screen ad comes before the consent form: while one is showing the dialog and its
    // buttons stay unset, even if the form is up too.
    if (auto ad = ads.current_full_screen()) {
        l.ad_card =
            centred(c, {std::min(900 * s, screen.x * 0.9f), std::min(500 * s, screen.y * 0.8f)});
        float side = 76 * s;
        // A square set in from the top right corner: at 1280x720 it runs from (1180, 620) to
        // (1256, 696).
        l.ad_close = Rect2{{screen.x - side - 24 * s, screen.y - side - 24 * s},
                           {screen.x - 24 * s, screen.y - 24 * s}};
        l.ad_rewarded = ad->rewarded;
        l.ad_seconds_left = std::max(0.0, OverlayLayout::kAdSeconds - ad->seconds_shown);
        // A rewarded ad may be closed at any time (the reward is lost); others once counted down.
        l.ad_closable = ad->rewarded || l.ad_seconds_left <= 0;
    } else if (consent.form_showing()) {
        l.dialog =
            centred(c, {std::min(780 * s, screen.x * 0.95f), std::min(430 * s, screen.y * 0.9f)});
        Vec2 bsize{260 * s, 86 * s};
        // The buttons' centre line, 44 units of margin above the dialog's lower edge. At 1280x720
        // the dialog starts at y 145, so this is 145 + 44 + 43 = 232; decline then spans x 360 to
        // 620 and accept 660 to 920.
        float y = l.dialog->min.y + 44 * s + bsize.y / 2;
        l.decline = centred({c.x - 150 * s, y}, bsize);
        l.accept = centred({c.x + 150 * s, y}, bsize);
    }
    return l;
}

}  // namespace cb
