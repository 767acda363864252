// The graphics quality setting, stored under the key "graphics_quality":
//   0 not chosen yet: the renderer measures the first frames of a 3D scene at medium and
//     stores the highest quality that keeps the frame well inside 1/60 s;
//   1 low: half the screen's resolution scaled up, 250 m of draw distance, blob
//     shadows under the vehicles;
//   2 medium: three quarters, 400 m, sun shadows around the bus;
//   3 high: full resolution, 700 m, finer sun shadows.
// The draw distance never reaches beyond a camera's own far clip; the fog ends where the
// drawing does. A settings screen writes the key; the renderer reads it every frame.
#pragma once

namespace cb::graphics_quality {

inline constexpr const char* kKey = "graphics_quality";
inline constexpr int kUnset = 0, kLow = 1, kMedium = 2, kHigh = 3;

}  // namespace cb::graphics_quality
