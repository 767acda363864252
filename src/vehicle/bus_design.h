// What a bus is made of, for BusPhysics: body, axles, suspension, tyres, drive, brakes,
// steering. Plain data with the defaults of a 12 m two-axle city bus; city_bus() and
// tag_axle_bus() are two ready layouts, four wheels and six.
//
// The bus frame: X right, Y up, Z forward. Its origin is on the road under the middle of the
// body's footprint when the bus stands at rest, so a spawn marker on the road is where the
// origin goes. Lengths in metres, masses in kg, speeds in km/h as the dashboard shows them.
#pragma once

#include <string>
#include <vector>

namespace cb {

struct BusAxle {
    float z_m = 0;           // position along the bus, + towards the front
    float half_track_m = 1;  // wheel centre from the centre line
    bool steered = false;
    bool driven = false;
    bool handbrake = false;  // the parking brake acts on this axle
};

struct BusDesign {
    // Body. The collision box runs from the ground clearance up to the full height.
    float mass_kg = 12000;
    float length_m = 12.0f;
    float width_m = 2.55f;
    float height_m = 3.2f;
    float ground_clearance_m = 0.35f;
    // Centre of mass, low and behind the middle: engine and batteries sit at the back.
    float com_height_m = 0.85f;
    float com_z_m = -0.5f;

    // Two wheels per axle. Steered axles must lie ahead of the unsteered ones.
    std::vector<BusAxle> axles = {
        {3.0f, 1.05f, true, false, false},
        {-3.0f, 1.05f, false, true, true},
    };
    float wheel_radius_m = 0.5f;

    // Suspension: free length of the strut, its shortest length (below it a stiff bump stop
    // takes over), and the ride: natural frequency and damping ratio. Each axle's spring is
    // sized to its static load so the bus stands level.
    float suspension_rest_m = 0.40f;
    float suspension_min_m = 0.10f;
    float suspension_hz = 1.4f;
    float suspension_damping_ratio = 0.5f;

    // Tyres: friction coefficient, and how far from the road the sideways grip acts (1 at
    // the road, 0 at the centre of mass); less than 1 keeps the tall body from rolling over.
    float tyre_friction = 0.9f;
    float roll_influence = 0.3f;

    // Drive. engine_torque_nm is the total torque at the driven wheels at full throttle;
    // above full_torque_speed_kmh the engine gives constant power instead.
    float engine_torque_nm = 9000;
    float full_torque_speed_kmh = 30;
    float top_speed_kmh = 80;
    float reverse_top_speed_kmh = 15;
    float reverse_torque_factor = 0.6f;
    float turbo_torque_factor = 1.3f;
    float turbo_speed_factor = 1.2f;
    float governor_band_kmh = 2;  // the drive fades out over this band below the top speed
    float rolling_resistance = 0.008f;
    float drag_area_m2 = 4.5f;        // drag coefficient times frontal area
    float engine_brake_decel = 0.3f;  // m/s^2, in gear with the throttle released

    // Brakes. Below hold_speed_kmh with no drive the bus is held where it stands.
    float max_brake_decel = 6.5f;  // m/s^2 at full service brake
    float hold_speed_kmh = 1.0f;

    // Steering: full lock at low speed, how fast the wheels turn, the share of the lock the
    // steering input reaches at top speed, and the hard lock for angles written directly.
    float max_steer_deg = 35;
    float steer_rate_deg_s = 60;
    float high_speed_steer_fraction = 0.3f;
    float steer_lock_deg = 45;

    // Dashboard engine speed, from a four-speed automatic that exists only for the display.
    float idle_rpm = 650;
    float max_rpm = 2300;

    static BusDesign city_bus() { return {}; }
    // A 12 m bus with a trailing tag axle behind the driven one: six wheels.
    static BusDesign tag_axle_bus();

    // From the foremost steered axle to the middle of the unsteered ones.
    float wheelbase_m() const;
    // Share of the weight each axle carries at rest, in the order of `axles`; sums to 1.
    std::vector<float> axle_load_shares() const;
    // Empty when the design describes a bus that can be built, otherwise what is wrong.
    std::string problem() const;
};

}  // namespace cb
