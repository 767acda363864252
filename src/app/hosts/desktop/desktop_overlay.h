// What the simulated ad network and consent service show, drawn over the game: banners as
// labelled test-ad rectangles at their anchors and sizes, a full-screen ad (interstitial,
// rewarded, app-open) as an overlay with a countdown and a close button, and the consent
// form as a dialog with Accept and Decline. While the dialog or a full-screen ad is up it
// takes every press; a banner takes the presses on it, as a real one would.
//
// A full-screen ad counts down kAdSeconds of its time on screen. Closing a rewarded one
// before the end forfeits the reward (close_current); closing it after, or closing any other
// kind once the countdown allows it, is watching it to the end (watch_current).
#pragma once

#include <optional>
#include <string>

#include "app/core/screen_layout.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace cb {

class SimAdSdk;
class SimConsent;
struct SimAdSettings;

namespace render {
class Font;
class UiBatch;
}  // namespace render

class DesktopOverlay {
  public:
    static constexpr double kAdSeconds = OverlayLayout::kAdSeconds;

    DesktopOverlay(SimAdSdk& ads, SimConsent& consent) : ads_(ads), consent_(consent) {}

    // Screen pixels, origin bottom-left. True when the overlay takes the press.
    bool pointer_down(Vec2 at, Vec2 screen);
    bool pointer_up(Vec2 at, Vec2 screen);
    // Esc closes a full-screen ad as its close button would, once it may be closed.
    bool escape();
    bool blocking() const;

    void draw(render::UiBatch& out, const render::Font& font, Vec2 screen) const;

    // Where things are, for drawing, hit-testing and tests.
    using Layout = OverlayLayout;
    Layout layout(Vec2 screen) const;
    // The rectangles of the banners on screen, in the SDK's creation order.
    std::vector<Rect2> banner_rects(Vec2 screen) const;

  private:
    enum class Target { none, accept, decline, ad_close, banner, blocker };
    Target hit(Vec2 at, Vec2 screen) const;
    void activate(Target t);

    SimAdSdk& ads_;
    SimConsent& consent_;
    Target pressed_ = Target::none;
};

// A notice for the player (the save failing, content missing) as a strip under the top
// banner; nothing when `text` is empty.
void draw_notice(render::UiBatch& out, const render::Font& font, const std::string& text,
                 Vec2 screen);

}  // namespace cb
