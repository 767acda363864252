/*
 * Sorts each SDL event between the window's own state, the overlay and the game's input. The
 * overlay is offered presses first; what it takes is remembered in overlay_mouse_ or
 * overlay_fingers_, so the matching release goes to it as well. Whatever is not marked taken is
 * passed on to DesktopInput at the end, and only the quit event returns false.
 */
#include "app/hosts/desktop/desktop_events.h"

#include <algorithm>

#include "app/hosts/desktop/desktop_input.h"
#include "app/hosts/desktop/desktop_overlay.h"
#include "app/hosts/desktop/desktop_window.h"
#include "engine/runtime.h"

namespace cb {

bool DesktopEvents::handle(const SDL_Event& e, Runtime& rt, DesktopOverlay& overlay,
                           DesktopInput& input, DesktopWindow& window) {
    Vec2 screen{static_cast<float>(window.width()), static_cast<float>(window.height())};
    bool taken = false;
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    // Releases may go to another window once focus is gone, so held keys and
                    // pointers are let go now; otherwise a pedal could stay pressed.
                    input.release_all(rt);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized_ = false;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is dropped, so holding F11 or Esc acts once.
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_F11) window.toggle_fullscreen();
            // The order matters: the overlay gets Esc first, and the game goes back only if the
            // overlay neither used the key nor blocks the screen.
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !overlay.escape() &&
                !overlay.blocking())
                go_back(rt, controls_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID; they are skipped
            // so that one touch does not press twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                Vec2 p;
                window.to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                 p.x, p.y);
                taken = overlay_mouse_ = overlay.pointer_down(p, screen);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // Depends on where the press began, not on where the pointer is now, so the overlay
            // gets its release even after a drag off it.
            if (overlay_mouse_ && e.button.button == SDL_BUTTON_LEFT) {
                Vec2 p;
                window.to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                 p.x, p.y);
                overlay.pointer_up(p, screen);
                overlay_mouse_ = false;
                taken = true;
            }
            break;
        case SDL_FINGERDOWN: {
            // SDL gives finger positions as fractions with y downwards. On a window 800 high, y
            // 0.25 becomes 600 from the bottom.
            Vec2 p{e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y};
            if (overlay.pointer_down(p, screen)) {
                overlay_fingers_.push_back(e.tfinger.fingerId);
                taken = true;
            }
            break;
        }
        case SDL_FINGERUP:
            // A finger is matched by its id, so one finger can hold the overlay while others
            // belong to the game.
            if (auto it =
                    std::find(overlay_fingers_.begin(), overlay_fingers_.end(), e.tfinger.fingerId);
                it != overlay_fingers_.end()) {
                overlay.pointer_up({e.tfinger.x * screen.x, (1 - e.tfinger.y) * screen.y}, screen);
                overlay_fingers_.erase(it);
                taken = true;
            }
            break;
        case SDL_FINGERMOTION:
            // Movement of an overlay finger is kept from the game, though the overlay itself is
            // not told of it.
            taken = std::find(overlay_fingers_.begin(), overlay_fingers_.end(),
                              e.tfinger.fingerId) != overlay_fingers_.end();
            break;
        default:
            break;
    }
    // Window and key events get here too, F11 and Esc included, as `taken` is set only for
    // pointers.
    if (!taken) input.handle(e, rt, window);
    return true;
}

}  // namespace cb
