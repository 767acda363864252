// Label text into a UI batch: wrapped to its box, aligned left, centre or right, centred
// vertically, with a soft shadow that keeps white text readable on light backgrounds.
#pragma once

#include <string_view>

#include "render/font.h"
#include "render/ui_batch.h"

namespace cb::render {

enum class Align { left, center, right };
Align parse_align(std::string_view align);

struct TextStyle {
    float size = 32;  // pixels
    Color color{1, 1, 1, 1};
    Align align = Align::center;
    bool shadow = true;
};

void draw_text(UiBatch& batch, const Font& font, std::string_view utf8, Rect2 box,
               const TextStyle& style, UiPlacement at = {});

}  // namespace cb::render
