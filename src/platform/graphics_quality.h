// The graphics quality setting, stored under the key "graphics_quality" (the settings
// screen offers it):
//   0 medium: three quarters of the screen's resolution scaled up, 400 m of draw distance,
//     sun shadows around the bus, 4 lamps and headlights at once;
//   1 low: half the resolution, 250 m, blob shadows under the vehicles, 2 lights;
//   2 high: full resolution, 700 m, finer sun shadows, 8 lights.
// On a save's first start ("graphics_measured" 0) the renderer times the first frames of a
// 3D scene at medium, stores the highest quality that keeps the frame well inside 1/60 s
// and sets "graphics_measured" to 1. The draw distance never reaches beyond a camera's own
// far clip; the fog ends where the drawing does. The renderer reads the key every frame.
#pragma once

namespace cb::graphics_quality {

inline constexpr const char* kKey = "graphics_quality";
inline constexpr const char* kMeasuredKey = "graphics_measured";
inline constexpr int kMedium = 0, kLow = 1, kHigh = 2;

}  // namespace cb::graphics_quality
