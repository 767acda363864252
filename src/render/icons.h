// The symbols drawn for sprites that have no texture but name an icon ("lock", "arrow",
// "coin", ...): each is a small signed-distance shape, rasterised into the atlas once.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/atlas.h"

namespace cb::render {

// Every icon name known, in the order they are made.
const std::vector<std::string_view>& icon_names();

// The signed distance of icon `name` at p (both coordinates -1..1, y up): negative inside,
// in the same units. NaN for an unknown name.
float icon_distance(std::string_view name, float x, float y);

// Rasterises every icon at `size` pixels into the atlas; returns name -> region.
std::map<std::string, AtlasRegion, std::less<>> make_icons(Atlas& atlas, int size = 64);

}  // namespace cb::render
