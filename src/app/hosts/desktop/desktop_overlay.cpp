/*
 * Draws the simulated banners, full-screen ads and consent form over the game, and turns presses
 * on them into calls on the ad SDK and the consent service. The geometry is worked out anew from
 * both services for each hit test and each draw, so what is seen and what can be pressed agree. A
 * press finds its target through hit, is remembered in pressed_ until the release, and only then
 * acts through activate. A full-screen ad goes before the dialog, and both go before the banners.
 */
#include "app/hosts/desktop/desktop_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/screen_layout.h"
#include "render/text_draw.h"
#include "sdk/sim_ad_sdk.h"
#include "sdk/sim_consent.h"

namespace cb {

namespace {

using render::Align;
using render::TextStyle;
using render::UiBatch;
using render::UiPlacement;

Rect2 centred(Vec2 c, Vec2 size) {
    return {{c.x - size.x / 2, c.y - size.y / 2}, {c.x + size.x / 2, c.y + size.y / 2}};
}

const char* format_title(AdFormat f) {
    switch (f) {
        case AdFormat::interstitial:
            return "Interstitial";
        case AdFormat::rewarded:
            return "Rewarded video";
        case AdFormat::rewarded_interstitial:
            return "Rewarded interstitial";
        case AdFormat::app_open:
            return "App open";
        case AdFormat::banner:
            return "Banner";
    }
    // Reached only by a value that no case matches; without a default, the compiler can warn about
    // a format added later.
    return "";
}

constexpr Color kCard{0.97f, 0.97f, 0.99f, 1};
constexpr Color kInk{0.12f, 0.14f, 0.2f, 1};
constexpr Color kAccept{0.16f, 0.66f, 0.33f, 1};
constexpr Color kDecline{0.45f, 0.48f, 0.55f, 1};
constexpr Color kAdYellow{0.98f, 0.78f, 0.15f, 1};

void button(UiBatch& out, const render::Font& font, Rect2 r, Color c, const char* text, float s,
            bool pressed) {
    // The ledge is the darker strip the face leaves uncovered. At rest the face sits 6 dp up and
    // the strip shows below it; pressed, the face and its text drop to the bottom and the strip
    // shows above. The outer rectangle stays the same.
    float ledge = 6 * s;
    Rect2 face = pressed ? Rect2{r.min, {r.max.x, r.max.y - ledge}}
                         : Rect2{{r.min.x, r.min.y + ledge}, r.max};
    out.solid(r, {c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, 1}, 16 * s);
    out.solid(face, c, 16 * s);
    TextStyle st;
    st.size = 38 * s;
    render::draw_text(out, font, text, face, st);
}

void cross(UiBatch& out, Rect2 r, Color c) {
    Vec2 ctr = r.center();
    // One horizontal bar is turned 45 degrees each way about the centre. An 80 pixel wide button
    // gets a bar of 40 by 7.2.
    float len = r.size().x * 0.5f, thick = r.size().x * 0.09f;
    Rect2 bar = centred(ctr, {len, thick});
    out.solid(bar, c, thick / 2, UiPlacement::rotation(45, ctr));
    out.solid(bar, c, thick / 2, UiPlacement::rotation(-45, ctr));
}

}  // namespace

std::vector<Rect2> DesktopOverlay::banner_rects(Vec2 screen) const {
    return cb::banner_rects(ads_, screen);
}

DesktopOverlay::Layout DesktopOverlay::layout(Vec2 screen) const {
    return overlay_layout(ads_, consent_, screen);
}

bool DesktopOverlay::blocking() const {
    return ads_.current_full_screen().has_value() || consent_.form_showing();
}

// Tests what lies on top first. While an ad or the dialog is up, a miss gives blocker and not
// none, so the press is still kept from the game.
DesktopOverlay::Target DesktopOverlay::hit(Vec2 at, Vec2 screen) const {
    Layout l = layout(screen);
    if (l.ad_close) return l.ad_close->contains(at) ? Target::ad_close : Target::blocker;
    if (l.dialog) {
        // Accept and decline are read unchecked: overlay_layout has to set them whenever it sets
        // dialog.
        if (l.accept->contains(at)) return Target::accept;
        if (l.decline->contains(at)) return Target::decline;
        return Target::blocker;
    }
    for (const Rect2& r : banner_rects(screen))
        if (r.contains(at)) return Target::banner;
    return Target::none;
}

// Banner and blocker fall to the default: they are there to take a press, not to act on it.
void DesktopOverlay::activate(Target t) {
    switch (t) {
        case Target::accept:
            consent_.answer(true);
            break;
        case Target::decline:
            consent_.answer(false);
            break;
        case Target::ad_close:
            escape();
            break;
        default:
            break;
    }
}

bool DesktopOverlay::pointer_down(Vec2 at, Vec2 screen) {
    // There is one slot for all pointers, so a second press before the release replaces the first.
    // draw reads it too, to show a button as held down.
    pressed_ = hit(at, screen);
    return pressed_ != Target::none;
}

bool DesktopOverlay::pointer_up(Vec2 at, Vec2 screen) {
    // A press that was taken on the way down is taken on the way up as well, wherever it ends, so
    // the game gets no release without its press. The target is hit-tested again on the present
    // layout, so nothing happens if the ad or dialog has gone in the meantime.
    Target was = pressed_;
    pressed_ = Target::none;
    if (was == Target::none) return false;
    // A button acts when released over itself, like the game's buttons.
    if (hit(at, screen) == was) activate(was);
    return true;
}

// Shared by the Esc key and the close button. With time left, a rewarded ad is closed without its
// reward and another kind refuses with false; at 0 left, either kind counts as watched.
bool DesktopOverlay::escape() {
    auto ad = ads_.current_full_screen();
    if (!ad) return false;
    double left = std::max(0.0, kAdSeconds - ad->seconds_shown);
    if (left > 0 && ad->rewarded) return ads_.close_current();
    if (left > 0) return false;
    return ads_.watch_current();
}

void DesktopOverlay::draw(UiBatch& out, const render::Font& font, Vec2 screen) const {
    const float s = pixels_per_dp(screen);
    for (const Rect2& r : banner_rects(screen)) {
        out.solid(r, {0.35f, 0.38f, 0.45f, 1});
        Rect2 inner{{r.min.x + 2 * s, r.min.y + 2 * s}, {r.max.x - 2 * s, r.max.y - 2 * s}};
        out.solid(inner, kCard);
        float h = r.size().y;
        // The badge shrinks with low banners: at s = 1 a 50 pixel banner gives it 22.5 (45%), a 90
        // pixel one the full 26.
        Rect2 badge{{inner.min.x, inner.max.y - std::min(26 * s, h * 0.45f)},
                    {inner.min.x + 44 * s, inner.max.y}};
        out.solid(badge, kAdYellow);
        TextStyle bt;
        bt.size = std::min(18 * s, h * 0.35f);
        bt.color = kInk;
        bt.shadow = false;
        render::draw_text(out, font, "Ad", badge, bt);
        TextStyle st;
        // At s = 1 a height of 50 gives text of 15, and 250 would give 75 but is held at 30.
        st.size = std::clamp(h * 0.3f, 12 * s, 30 * s);
        st.color = kInk;
        st.shadow = false;
        // Dividing by s turns the drawn size back into dp: 640 pixels at s = 2 reads 320.
        std::string text = "Test Ad  " +
                           std::to_string(static_cast<int>(std::lround(r.size().x / s))) + " x " +
                           std::to_string(static_cast<int>(std::lround(r.size().y / s)));
        render::draw_text(out, font, text, inner, st);
    }

    Layout l = layout(screen);
    if (l.ad_card) {
        // The ad is used below without a check, so overlay_layout may give an ad_card only while
        // the SDK has a current full-screen ad. The same goes for ad_close, which must come with
        // the card.
        auto ad = ads_.current_full_screen();
        out.solid({{0, 0}, screen}, {0.04f, 0.05f, 0.09f, 0.97f});
        out.solid(*l.ad_card, {0.13f, 0.2f, 0.34f, 1}, 24 * s);
        Rect2 badge{{l.ad_card->min.x + 24 * s, l.ad_card->max.y - 64 * s},
                    {l.ad_card->min.x + 150 * s, l.ad_card->max.y - 24 * s}};
        out.solid(badge, kAdYellow, 8 * s);
        TextStyle small;
        small.size = 26 * s;
        small.color = kInk;
        small.shadow = false;
        render::draw_text(out, font, "Test Ad", badge, small);
        Vec2 c = l.ad_card->center();
        TextStyle title;
        title.size = 64 * s;
        render::draw_text(out, font, format_title(ad->format),
                          centred({c.x, c.y + 80 * s}, {l.ad_card->size().x, 90 * s}), title);
        TextStyle unit;
        unit.size = 26 * s;
        unit.color = {0.75f, 0.8f, 0.9f, 1};
        render::draw_text(out, font, ad->unit,
                          centred({c.x, c.y + 10 * s}, {l.ad_card->size().x, 40 * s}), unit);
        // Rounded up, so 4.2 seconds left reads 5 and 0 shows only when no time is left. That lets
        // secs == 0 stand for "finished" in the text and colour below.
        int secs = static_cast<int>(std::ceil(l.ad_seconds_left));
        std::string line =
            l.ad_rewarded
                ? (secs > 0 ? "Reward in " + std::to_string(secs) + " s" : "Reward earned!")
                : (secs > 0 ? "Close in " + std::to_string(secs) + " s" : "Thanks for watching");
        TextStyle count;
        count.size = 46 * s;
        count.color =
            l.ad_rewarded && secs == 0 ? Color{0.55f, 0.95f, 0.55f, 1} : Color{1, 1, 1, 1};
        render::draw_text(out, font, line,
                          centred({c.x, c.y - 90 * s}, {l.ad_card->size().x, 70 * s}), count);
        // Progress along the bottom of the card.
        float f = static_cast<float>(std::clamp(1.0 - l.ad_seconds_left / kAdSeconds, 0.0, 1.0));
        Rect2 track{{l.ad_card->min.x + 40 * s, l.ad_card->min.y + 36 * s},
                    {l.ad_card->max.x - 40 * s, l.ad_card->min.y + 50 * s}};
        out.solid(track, {1, 1, 1, 0.2f}, 7 * s);
        out.solid({track.min, {track.min.x + track.size().x * f, track.max.y}}, kAdYellow, 7 * s);
        Rect2 close = *l.ad_close;
        // Until the ad may be closed, the button keeps its place but is faint and holds the
        // seconds instead of the cross.
        out.solid(close, l.ad_closable ? Color{1, 1, 1, 0.95f} : Color{1, 1, 1, 0.35f},
                  close.size().x / 2);
        if (l.ad_closable) {
            cross(out, close, kInk);
        } else {
            TextStyle n;
            n.size = 34 * s;
            n.color = kInk;
            n.shadow = false;
            render::draw_text(out, font, std::to_string(secs), close, n);
        }
    } else if (l.dialog) {
        out.solid({{0, 0}, screen}, {0, 0, 0, 0.6f});
        Rect2 d = *l.dialog;
        // The card's shadow: the same rectangle 8 dp lower, drawn first so that only its lower
        // edge stays visible.
        out.solid({{d.min.x, d.min.y - 8 * s}, {d.max.x, d.max.y - 8 * s}}, {0, 0, 0, 0.35f},
                  28 * s);
        out.solid(d, kCard, 28 * s);
        TextStyle title;
        title.size = 46 * s;
        title.color = kInk;
        title.shadow = false;
        render::draw_text(
            out, font, "Your privacy",
            {{d.min.x + 40 * s, d.max.y - 100 * s}, {d.max.x - 40 * s, d.max.y - 30 * s}}, title);
        TextStyle body;
        body.size = 27 * s;
        body.color = {0.3f, 0.33f, 0.4f, 1};
        body.shadow = false;
        // The text gets the room between the title, which ends 100 dp below the card's top, and
        // the buttons, so moving either in the layout resizes it.
        render::draw_text(
            out, font,
            "CityBus and its advertising partners use data from this device to show ads. "
            "Accept to allow personalised ads, or decline to see ads that are not personalised.",
            {{d.min.x + 50 * s, l.accept->max.y + 20 * s}, {d.max.x - 50 * s, d.max.y - 110 * s}},
            body);
        button(out, font, *l.decline, kDecline, "Decline", s, pressed_ == Target::decline);
        button(out, font, *l.accept, kAccept, "Accept", s, pressed_ == Target::accept);
    }
}

void draw_notice(UiBatch& out, const render::Font& font, const std::string& text, Vec2 screen) {
    if (text.empty()) return;
    const float s = pixels_per_dp(screen);
    // Below the 90-unit banner strip, between the menu's close button and coin label; on a
    // narrow screen the coins would be under it, so it goes one row lower.
    const float half = std::min(screen.x * 0.5f - 8 * s, 230 * s);
    float top = screen.y - 96 * s;
    // At s = 1 a 1280 wide screen has the strip end at 870, left of the 900 limit, so it stays. At
    // 1000 it ends at 730, past 620, and its top moves from 96 to 192 below the screen's top.
    if (screen.x * 0.5f + half > screen.x - 380 * s) top -= 96 * s;
    const Rect2 strip{{screen.x * 0.5f - half, top - 30 * s}, {screen.x * 0.5f + half, top}};
    out.solid(strip, {0.55f, 0.08f, 0.06f, 0.92f}, 8 * s);
    TextStyle st;
    st.size = 17 * s;
    st.color = {1, 1, 1, 1};
    st.shadow = false;
    render::draw_text(out, font, text, strip, st);
}

}  // namespace cb
