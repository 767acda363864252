// The minimap of the running scene, drawn in the top right corner over the game.
#pragma once

#include "platform/math.h"

namespace cb {

class Runtime;
namespace render {
class UiBatch;
}

// Draws every active, enabled Minimap of the live scenes with its visible markers.
void draw_minimaps(render::UiBatch& out, Runtime& rt, Vec2 screen);

}  // namespace cb
