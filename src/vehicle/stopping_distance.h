// How far a bus runs before it stops, for the dashboard's warning and the autopilot's
// braking point. Speeds in km/h as the dashboard shows them; either sign, reversing counts
// the same as driving forward.
#pragma once

#include <limits>

namespace cb {

// Metres from `speed_kmh` to standstill: `reaction_s` seconds at speed, then a steady
// `decel` m/s^2. Infinite when there is no deceleration to stop with.
constexpr float stopping_distance_m(float speed_kmh, float decel, float reaction_s = 0) {
    const float v = (speed_kmh < 0 ? -speed_kmh : speed_kmh) / 3.6f;
    if (v == 0) return 0;
    if (!(decel > 0)) return std::numeric_limits<float>::infinity();
    return v * (reaction_s > 0 ? reaction_s : 0) + v * v / (2 * decel);
}

// The steady deceleration, m/s^2, that stops a bus at `speed_kmh` within `distance_m`.
// Infinite when there is no room left.
constexpr float decel_to_stop(float speed_kmh, float distance_m) {
    const float v = (speed_kmh < 0 ? -speed_kmh : speed_kmh) / 3.6f;
    if (v == 0) return 0;
    if (!(distance_m > 0)) return std::numeric_limits<float>::infinity();
    return v * v / (2 * distance_m);
}

}  // namespace cb
