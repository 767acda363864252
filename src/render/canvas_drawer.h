// The scenes' UI into a UiBatch: every active canvas, lower sort order first, and within a
// canvas the objects in hierarchy order (parents under their children, later siblings over
// earlier ones), as the event system hit-tests them.
//
// What the scenes give is drawn with a mobile game's look: plain-colour images get rounded
// corners (not a full-screen backdrop), a button sits on a darker ledge and drops onto it
// while pressed, tinted by its normal, pressed or disabled colour; light text has a soft
// shadow. Sprites naming an icon draw it; sprites with a texture draw the texture, which may
// be what a camera renders into (the mirror, the minimap). Rect rotations turn the rect and
// everything in it (the steering wheel).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "render/font.h"
#include "render/texture_cache.h"
#include "render/ui_batch.h"

namespace cb {
class Scene;
}

namespace cb::render {

class CanvasDrawer {
  public:
    CanvasDrawer(const Font& font, const std::map<std::string, AtlasRegion, std::less<>>& icons,
                 TextureCache& textures)
        : font_(font), icons_(icons), textures_(textures) {}

    void draw(const std::vector<Scene*>& scenes, Vec2 screen, UiBatch& out);

  private:
    void draw_object(const GameObject& o, Vec2 screen, float scale, const UiPlacement& parent,
                     UiBatch& out);
    // How far the face of a ledged button is above its rect's centre (pressed: below).
    float face_shift(const GameObject& o, Vec2 screen, float scale) const;

    const Font& font_;
    const std::map<std::string, AtlasRegion, std::less<>>& icons_;
    TextureCache& textures_;
};

// The colour a button's image is tinted with in its current state.
Color button_tint(const Button& b);
Color multiply(Color a, Color b);

}  // namespace cb::render
