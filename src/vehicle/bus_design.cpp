/*
 * Computes the figures that follow from a bus's axle layout and decides whether a design can be
 * simulated. BusPhysics calls problem() first and throws on a non-empty answer, so its own
 * arithmetic can rely on the limits kept here. The checks run from single numbers to relations
 * between them and then to the axles, and the first failure is the one reported. The mean position
 * of the unsteered axles serves both the wheelbase and the check on steered axles, and the load
 * shares serve both the last check and the sizing of the springs.
 */
#include "vehicle/bus_design.h"

#include <cmath>
#include <utility>

namespace cb {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;

// The line the bus turns about: the mean position of the axles that stay straight. For
// tag_axle_bus() that is (-1.9 - 3.3) / 2 = -2.6. The 0 returned when every axle is steered only
// avoids a division by zero; problem() rejects such a design before it gets here.
float unsteered_z(const BusDesign& s) {
    float sum = 0;
    int n = 0;
    for (const BusAxle& a : s.axles) {
        if (a.steered) continue;
        sum += a.z_m;
        ++n;
    }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

}  // namespace

BusDesign BusDesign::tag_axle_bus() {
    BusDesign s;
    s.mass_kg = 13500;
    s.com_z_m = -0.7f;
    // Replaces both default axles. Each row gives position, half track, steered, driven,
    // handbrake, in that order. The resulting load shares are about 0.32, 0.34 and 0.34.
    s.axles = {
        {3.3f, 1.05f, true, false, false},
        {-1.9f, 1.0f, false, true, true},
        {-3.3f, 1.0f, false, false, false},
    };
    s.engine_torque_nm = 10000;
    return s;
}

float BusDesign::wheelbase_m() const {
    float front = 0;
    bool any = false;
    for (const BusAxle& a : axles) {
        if (!a.steered) continue;
        // The flag lets the first steered axle win whatever its sign; comparing with the initial 0
        // alone would ignore one behind the body's middle.
        if (!any || a.z_m > front) front = a.z_m;
        any = true;
    }
    return any ? front - unsteered_z(*this) : 0.0f;
}

// Each axle's load is the equal share plus a linear term in its position, the least uneven
// split that balances the weight about the centre of mass. For two axles this is the lever
// rule; for more it stands in for a load that a real bus would set with its air springs.
std::vector<float> BusDesign::axle_load_shares() const {
    std::vector<float> shares(axles.size(), 0.0f);
    if (axles.empty()) return shares;
    float n = static_cast<float>(axles.size());
    float mean = 0;
    for (const BusAxle& a : axles) mean += a.z_m;
    mean /= n;
    float spread = 0;
    for (const BusAxle& a : axles) spread += (a.z_m - mean) * (a.z_m - mean);
    // The offsets from the mean sum to zero, so the shares total 1 whatever lambda is. With axles
    // at 3 and -3 and the centre of mass at -0.5, spread is 18 and lambda -0.028, giving 0.417 in
    // front and 0.583 behind. Axles all at one position have no spread and share equally.
    float lambda = spread > 0 ? (com_z_m - mean) / spread : 0.0f;
    for (std::size_t i = 0; i < axles.size(); ++i)
        shares[i] = 1.0f / n + lambda * (axles[i].z_m - mean);
    return shares;
}

std::string BusDesign::problem() const {
    // Must come before the range checks: a NaN makes every comparison false, so it would slip
    // through tests such as value < 0 or a >= b.
    const std::pair<const char*, float> numbers[] = {
        {"mass_kg", mass_kg},
        {"length_m", length_m},
        {"width_m", width_m},
        {"height_m", height_m},
        {"ground_clearance_m", ground_clearance_m},
        {"com_height_m", com_height_m},
        {"com_z_m", com_z_m},
        {"wheel_radius_m", wheel_radius_m},
        {"suspension_rest_m", suspension_rest_m},
        {"suspension_min_m", suspension_min_m},
        {"suspension_hz", suspension_hz},
        {"suspension_damping_ratio", suspension_damping_ratio},
        {"tyre_friction", tyre_friction},
        {"roll_influence", roll_influence},
        {"engine_torque_nm", engine_torque_nm},
        {"full_torque_speed_kmh", full_torque_speed_kmh},
        {"top_speed_kmh", top_speed_kmh},
        {"reverse_top_speed_kmh", reverse_top_speed_kmh},
        {"reverse_torque_factor", reverse_torque_factor},
        {"turbo_torque_factor", turbo_torque_factor},
        {"turbo_speed_factor", turbo_speed_factor},
        {"governor_band_kmh", governor_band_kmh},
        {"rolling_resistance", rolling_resistance},
        {"drag_area_m2", drag_area_m2},
        {"engine_brake_decel", engine_brake_decel},
        {"max_brake_decel", max_brake_decel},
        {"hold_speed_kmh", hold_speed_kmh},
        {"max_steer_deg", max_steer_deg},
        {"steer_rate_deg_s", steer_rate_deg_s},
        {"high_speed_steer_fraction", high_speed_steer_fraction},
        {"steer_lock_deg", steer_lock_deg},
        {"idle_rpm", idle_rpm},
        {"max_rpm", max_rpm},
    };
    for (const auto& [name, value] : numbers)
        if (!std::isfinite(value)) return std::string(name) + " is not a finite number";
    for (const BusAxle& a : axles)
        if (!std::isfinite(a.z_m) || !std::isfinite(a.half_track_m))
            return "an axle position is not a finite number";

    const std::pair<const char*, float> positive[] = {
        {"mass_kg", mass_kg},
        {"length_m", length_m},
        {"width_m", width_m},
        {"height_m", height_m},
        {"ground_clearance_m", ground_clearance_m},
        {"com_height_m", com_height_m},
        {"wheel_radius_m", wheel_radius_m},
        {"suspension_min_m", suspension_min_m},
        {"suspension_hz", suspension_hz},
        {"tyre_friction", tyre_friction},
        {"full_torque_speed_kmh", full_torque_speed_kmh},
        {"top_speed_kmh", top_speed_kmh},
        {"reverse_top_speed_kmh", reverse_top_speed_kmh},
        {"reverse_torque_factor", reverse_torque_factor},
        {"turbo_torque_factor", turbo_torque_factor},
        {"turbo_speed_factor", turbo_speed_factor},
        {"governor_band_kmh", governor_band_kmh},
        {"max_brake_decel", max_brake_decel},
        {"max_steer_deg", max_steer_deg},
        {"steer_rate_deg_s", steer_rate_deg_s},
        {"high_speed_steer_fraction", high_speed_steer_fraction},
        {"idle_rpm", idle_rpm},
    };
    for (const auto& [name, value] : positive)
        if (!(value > 0)) return std::string(name) + " must be greater than 0";
    // Zero is allowed for these and simply switches the effect off.
    const std::pair<const char*, float> non_negative[] = {
        {"suspension_damping_ratio", suspension_damping_ratio},
        {"engine_torque_nm", engine_torque_nm},
        {"rolling_resistance", rolling_resistance},
        {"drag_area_m2", drag_area_m2},
        {"engine_brake_decel", engine_brake_decel},
        {"hold_speed_kmh", hold_speed_kmh},
    };
    for (const auto& [name, value] : non_negative)
        if (value < 0) return std::string(name) + " must not be negative";

    if (ground_clearance_m >= height_m) return "ground_clearance_m must be below height_m";
    if (com_height_m >= height_m) return "com_height_m must be below height_m";
    if (std::fabs(com_z_m) >= 0.5f * length_m) return "com_z_m must lie within the body";
    if (roll_influence > 1) return "roll_influence must be within 0..1";
    if (high_speed_steer_fraction > 1) return "high_speed_steer_fraction must be within 0..1";
    // BusPhysics takes the tangent of the steer angle, which grows without bound towards 90
    // degrees.
    if (max_steer_deg >= 80) return "max_steer_deg must be below 80";
    if (steer_lock_deg < max_steer_deg || steer_lock_deg >= 80)
        return "steer_lock_deg must be at least max_steer_deg and below 80";
    if (max_rpm <= idle_rpm) return "max_rpm must be above idle_rpm";
    if (wheel_radius_m >= 0.5f * height_m) return "wheel_radius_m is too large for the body";
    if (suspension_rest_m <= suspension_min_m)
        return "suspension_rest_m must be longer than suspension_min_m";
    // Static sag depends on the ride frequency alone, not on the mass: at 1.4 Hz it is 9.81 /
    // 8.8^2, about 0.13 m, against 0.30 m of default travel. With that travel, anything below
    // about 0.91 Hz is refused.
    float omega = kTwoPi * suspension_hz;
    if (kGravity / (omega * omega) >= suspension_rest_m - suspension_min_m)
        return "suspension_hz is too soft: the bus would sit on its bump stops";

    // Eight axles make sixteen wheels, the size of the fixed tyre array in BusPhysics::step(), so
    // the two limits must be raised together.
    if (axles.size() < 2 || axles.size() > 8) return "a bus needs 2 to 8 axles";
    bool steered = false, unsteered = false, driven = false;
    for (const BusAxle& a : axles) {
        if (!(a.half_track_m > 0) || a.half_track_m > 0.5f * width_m)
            return "an axle's half track must be within the body's width";
        if (std::fabs(a.z_m) >= 0.5f * length_m) return "an axle lies outside the body";
        steered = steered || a.steered;
        unsteered = unsteered || !a.steered;
        driven = driven || a.driven;
    }
    if (!steered) return "no axle is steered";
    if (!unsteered) return "every axle is steered; one must stay straight";
    if (!driven) return "no axle is driven";
    // Meaningful only now that an unsteered axle is known to exist. The half metre keeps each
    // steered wheel's lever, and so the wheelbase, clearly positive.
    float ref = unsteered_z(*this);
    for (const BusAxle& a : axles)
        if (a.steered && a.z_m < ref + 0.5f)
            return "a steered axle must lie ahead of the unsteered ones";
    // Spring stiffness is proportional to this share, so zero or less would leave an axle without
    // a working spring. With axles at 3 and -3 the centre of mass must stay within about 2.88 m of
    // the middle.
    for (float share : axle_load_shares())
        if (!(share > 0.02f)) return "the centre of mass leaves an axle without load";
    return {};
}

}  // namespace cb
