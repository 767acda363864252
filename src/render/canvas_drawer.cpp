/*
 * Turns the active canvases of the scenes into drawing calls on a UiBatch. draw() collects the
 * canvases, sorts them and walks each one's children through draw_object(), which recurses down
 * the tree and hands its placement to the children, so a turned rect turns what is below it. Calls
 * go from back to front, so their order decides what covers what. has_ledge() and ledge_height()
 * must keep agreeing with what draw_object() draws, or a label leaves its button's face.
 */
#include "render/canvas_drawer.h"

#include <algorithm>

#include "engine/event_system.h"
#include "engine/scene.h"
#include "platform/minimap.h"
#include "render/text_draw.h"

namespace cb::render {

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Disabled wins over pressed, so a button held while it is switched off shows the disabled colour.
Color button_tint(const Button& b) {
    if (!b.interactable) return b.disabled_color;
    return b.pressed() ? b.pressed_color : b.normal_color;
}

namespace {

struct CanvasRoot {
    const GameObject* object;
    const Canvas* canvas;
};

// Parents come before their children. An inactive object hides its whole subtree, while a disabled
// canvas is just not listed and the search goes on below it.
void find_canvases(const GameObject& o, std::vector<CanvasRoot>& out) {
    if (!o.active_in_hierarchy()) return;
    if (auto* c = o.get_component<Canvas>(); c && c->enabled()) {
        out.push_back({&o, c});
    }
    for (auto* child : o.children()) find_canvases(*child, out);
}

float luminance(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

Color darker(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// At scale 1 a height of 60 gives 4.2, 20 gives 2 (not 1.4) and 200 gives 8 (not 14).
float ledge_height(Rect2 r, float scale) {
    return std::clamp(r.size().y * 0.07f, 2.0f * scale, 8.0f * scale);
}

// A button drawn as a plain face on a ledge (no texture or icon).
bool has_ledge(const GameObject& o, const std::map<std::string, AtlasRegion, std::less<>>& icons) {
    // Mirrors the choice in draw_object(): a sprite whose icon is not in the map still gets a
    // ledge, as the plain button branch draws it.
    auto* b = o.get_component<Button>();
    auto* img = o.get_component<Image>();
    if (!b || !b->enabled() || !img || !img->enabled()) return false;
    const Sprite* s = img->sprite;
    return !s || (!s->texture && !icons.count(s->icon));
}

// The map in its rect, under whatever the canvas draws after it (panels, dims).
void draw_minimap(const Minimap& map, Rect2 frame, float scale, UiBatch& out) {
    out.solid(frame, {0.92f, 0.94f, 0.97f, 0.85f}, 12 * scale);
    const Rect2 inner{frame.min + Vec2{3 * scale, 3 * scale},
                      frame.max - Vec2{3 * scale, 3 * scale}};
    out.solid(inner, {0.12f, 0.16f, 0.22f, 0.9f}, 10 * scale);
    const Vec2 centre = inner.center();
    const Vec2 half = inner.size() * 0.5f;
    for (const MinimapDot& d : map.dots()) {
        // With a half width of 80, x = 0.5 lands 40 right of the centre. Dots centred outside the
        // inner rect are dropped, not moved to its edge.
        if (d.at.x < -1 || d.at.x > 1 || d.at.y < -1 || d.at.y > 1) continue;
        const Vec2 at{centre.x + d.at.x * half.x, centre.y + d.at.y * half.y};
        const float r = d.marker->size() * scale * 0.5f;
        out.solid({at - Vec2{r, r}, at + Vec2{r, r}}, d.marker->color(), r);
    }
    // The bus itself, at the centre.
    const float r = 6 * scale;
    out.solid({centre - Vec2{r, r}, centre + Vec2{r, r}}, {1, 1, 1, 1}, r);
}

}  // namespace

float CanvasDrawer::face_shift(const GameObject& o, Vec2 screen, float scale) const {
    if (!has_ledge(o, icons_)) return 0;
    const Rect* rect = o.get_component<Rect>();
    if (!rect) return 0;
    float ledge = ledge_height(EventSystem::screen_rect(*rect, screen), scale);
    const Button& b = *o.get_component<Button>();
    // With a rect from 0 to 60 and a ledge of 4.2, the free face spans 4.2 to 60, its centre 2.1
    // above the rect's; the pressed one spans 0 to 55.8, 2.1 below.
    return b.pressed() && b.interactable ? -ledge / 2 : ledge / 2;
}

void CanvasDrawer::draw(const std::vector<Scene*>& scenes, Vec2 screen, UiBatch& out) {
    std::vector<CanvasRoot> canvases;
    for (Scene* s : scenes)
        if (s)
            for (auto* root : s->roots()) find_canvases(*root, canvases);
    // Canvases of equal order keep the order they were found in: scene by scene, then down the
    // tree.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) {
                         return a.canvas->sort_order < b.canvas->sort_order;
                     });
    for (const auto& c : canvases) {
        float scale = c.canvas->scale_factor(screen);
        // The walk starts at the children, because draw_object() returns at once on an object with
        // an enabled canvas.
        for (auto* child : c.object->children()) draw_object(*child, screen, scale, {}, out);
    }
}

void CanvasDrawer::draw_object(const GameObject& o, Vec2 screen, float scale,
                               const UiPlacement& parent, UiBatch& out) {
    if (!o.active_in_hierarchy()) return;
    // A canvas inside a canvas is drawn in its own turn.
    if (auto* c = o.get_component<Canvas>(); c && c->enabled()) return;
    UiPlacement at = parent;
    const Rect* rect = o.get_component<Rect>();
    // An object without a rect draws nothing itself but still passes its parent's placement on.
    if (rect) {
        Rect2 r = EventSystem::screen_rect(*rect, screen);
        if (rect->rotation != 0) {
            Vec2 pivot{r.min.x + r.size().x * rect->pivot.x, r.min.y + r.size().y * rect->pivot.y};
            at = UiPlacement::rotation(rect->rotation, pivot).then(parent);
        }
        if (auto* map = o.get_component<Minimap>(); map && map->enabled())
            draw_minimap(*map, r, scale, out);
        const Button* button = o.get_component<Button>();
        if (button && !button->enabled()) button = nullptr;
        if (auto* img = o.get_component<Image>(); img && img->enabled()) {
            Color fill = img->color;
            const Sprite* sprite = img->sprite;
            if (sprite) fill = multiply(fill, sprite->color);
            if (button) fill = multiply(fill, button_tint(*button));
            bool full_screen = r.size().x >= screen.x * 0.98f && r.size().y >= screen.y * 0.98f;
            float radius =
                full_screen ? 0 : std::min(18.0f * scale, 0.3f * std::min(r.size().x, r.size().y));
            auto icon = sprite && !sprite->icon.empty() ? icons_.find(sprite->icon) : icons_.end();
            if (sprite && sprite->texture) {
                out.image(r, textures_.get(sprite->texture), fill, 0, at);
            } else if (icon != icons_.end()) {
                float side = std::min(r.size().x, r.size().y);
                Vec2 c = r.center();
                // The icon's field has a margin around its square; keep the square the rect's.
                float grow = side * static_cast<float>(kSpread) /
                             static_cast<float>(icon->second.width - 2 * kSpread);
                // With a side of 128 and a region 76 wide, the square takes 64 of it, so grow is
                // 128 * 6 / 64 = 12 and the quad is 152 wide.
                Rect2 sq{{c.x - side / 2 - grow, c.y - side / 2 - grow},
                         {c.x + side / 2 + grow, c.y + side / 2 + grow}};
                out.field(sq, icon->second, fill, 0, at);
            } else if (button) {
                // A ledge under the button; pressing pushes the face down onto it.
                float ledge = ledge_height(r, scale);
                Rect2 face = r;
                face.min.y += ledge;
                if (button->pressed() && button->interactable)
                    face = {{r.min.x, r.min.y}, {r.max.x, r.max.y - ledge}};
                // The ledge fills the whole rect and the face then covers all but a strip of it,
                // so the ledge has to go first.
                out.solid(r, darker(fill, 0.62f), radius, at);
                out.solid(face, fill, radius, at);
            } else {
                out.solid(r, fill, radius, at);
            }
        }
        if (auto* label = o.get_component<Label>();
            label && label->enabled() && !label->text.empty()) {
            TextStyle st;
            st.size = label->font_size * scale;
            st.color = label->color;
            st.align = parse_align(label->align);
            st.shadow = luminance(label->color) > 0.55f;
            // Text on a ledged button moves with the button's face.
            const GameObject* holder = button ? &o : o.parent();
            // Without an enabled button of its own, a label looks just one level up; one nested
            // deeper does not move with the button.
            float shift = holder ? face_shift(*holder, screen, scale) : 0;
            Rect2 box{{r.min.x, r.min.y + shift}, {r.max.x, r.max.y + shift}};
            draw_text(out, font_, label->text, box, st, at);
        }
    }
    for (auto* child : o.children()) draw_object(*child, screen, scale, at, out);
}

}  // namespace cb::render
