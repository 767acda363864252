/*
 * Draws the enabled minimaps that have no canvas rect as framed panels near the screen's top right
 * corner, read straight from the runtime's live scenes. Sizes and offsets are in dp, scaled by
 * pixels_per_dp, with y pointing up, and nothing is kept between calls.
 */
#include "app/hosts/desktop/desktop_minimap.h"

#include "app/hosts/desktop/desktop_overlay.h"
#include "engine/runtime.h"
#include "platform/minimap.h"
#include "platform/ui.h"
#include "render/ui_batch.h"

namespace cb {

void draw_minimaps(render::UiBatch& out, Runtime& rt, Vec2 screen) {
    const float s = pixels_per_dp(screen);
    for (Scene* scene : rt.live_scenes())
        for (const auto& o : scene->objects()) {
            if (!o->active_in_hierarchy()) continue;
            auto* map = o->get_component<Minimap>();
            // A map with a rect is part of its canvas, drawn in the canvas's order.
            if (!map || !map->enabled() || o->get_component<Rect>()) continue;
            const Vec2 size = map->size() * s;
            const Vec2 top_right = screen - map->offset() * s;
            const Rect2 frame{top_right - size, top_right};
            out.solid(frame, {0.92f, 0.94f, 0.97f, 0.85f}, 12 * s);
            const Rect2 inner{frame.min + Vec2{3 * s, 3 * s}, frame.max - Vec2{3 * s, 3 * s}};
            out.solid(inner, {0.12f, 0.16f, 0.22f, 0.9f}, 10 * s);
            const Vec2 centre = inner.center();
            const Vec2 half = inner.size() * 0.5f;
            for (const MinimapDot& d : map->dots()) {
                // Dots run from -1 to 1 on each axis across the inner panel, so (0.5, 0) lands
                // halfway from the centre to the right edge. Those outside are dropped, not
                // clamped to the border.
                if (d.at.x < -1 || d.at.x > 1 || d.at.y < -1 || d.at.y > 1) continue;
                const Vec2 at{centre.x + d.at.x * half.x, centre.y + d.at.y * half.y};
                const float r = d.marker->size() * s * 0.5f;
                // The corner radius equals half the square's side, which makes the dot round.
                out.solid({at - Vec2{r, r}, at + Vec2{r, r}}, d.marker->color(), r);
            }
            // The bus itself, at the centre.
            const float r = 6 * s;
            out.solid({centre - Vec2{r, r}, centre + Vec2{r, r}}, {1, 1, 1, 1}, r);
        }
}

}  // namespace cb
