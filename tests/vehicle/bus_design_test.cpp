/*
 * Checks the description of a bus as plain data, without a scene or a physics step. The showroom
 * layouts must spread their weight over the axles so that it balances, and the city bus is also
 * checked against shares worked out by hand. A table then takes the default design, spoils it one
 * way per row and expects the text from problem() to mention the matching word.
 */
#include "vehicle/bus_design.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <string>

namespace cb {
namespace {

// Names each case of a table after its `name`.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest accepts only letters, digits and underscores here and no duplicates within a
    // suite, so the names in a table must keep to that.
    return param.param.name;
}

TEST(BusDesign, ShowroomLayoutsAreBuildable) {
    for (const BusDesign& s : {BusDesign::city_bus(), BusDesign::tag_axle_bus()}) {
        EXPECT_EQ(s.problem(), "");
        const std::vector<float> shares = s.axle_load_shares();
        EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0f), 1.0f, 1e-5f);
        // Weight balances about the centre of mass.
        float moment = 0;
        // The axle positions weighted by their shares must average to the centre of mass.
        for (std::size_t i = 0; i < shares.size(); ++i) moment += shares[i] * s.axles[i].z_m;
        EXPECT_NEAR(moment, s.com_z_m, 1e-4f);
    }
    EXPECT_FLOAT_EQ(BusDesign::city_bus().wheelbase_m(), 6.0f);
}

// On two axles 6 m apart, each carries the other's distance from the centre of mass over the
// wheelbase. Here that point is 2.5 m from the rear axle and 3.5 m from the front, giving about
// 0.417 and 0.583.
TEST(BusDesign, RearHeavyBusLoadsTheRearAxleMore) {
    const std::vector<float> shares = BusDesign::city_bus().axle_load_shares();
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_NEAR(shares[0], 2.5f / 6.0f, 1e-5f);
    EXPECT_NEAR(shares[1], 3.5f / 6.0f, 1e-5f);
}

struct BrokenCase {
    const char* name;
    // Edits a fresh default design in place, so rows cannot affect one another.
    std::function<void(BusDesign&)> breaks;
    const char* mentions;
};

class BrokenDesign : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDesign, IsReportedByName) {
    BusDesign s;
    GetParam().breaks(s);
    const std::string problem = s.problem();
    // Looks for a part of the text only, so the wording may change while the word stays. The full
    // text is printed on failure.
    EXPECT_NE(problem.find(GetParam().mentions), std::string::npos) << problem;
}

// NaN makes every ordered comparison false, so a check such as "x <= 0" would let it through.
const float kNan = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDesign,
    ::testing::Values(
        BrokenCase{"no_mass", [](BusDesign& s) { s.mass_kg = 0; }, "mass_kg"},
        BrokenCase{"nan_torque", [](BusDesign& s) { s.engine_torque_nm = kNan; },
                   "engine_torque_nm"},
        BrokenCase{"negative_drag", [](BusDesign& s) { s.drag_area_m2 = -1; }, "drag_area_m2"},
        BrokenCase{"one_axle", [](BusDesign& s) { s.axles.resize(1); }, "axles"},
        BrokenCase{"nothing_steered", [](BusDesign& s) { s.axles[0].steered = false; }, "steered"},
        BrokenCase{"nothing_driven", [](BusDesign& s) { s.axles[1].driven = false; }, "driven"},
        BrokenCase{"steering_at_the_back",
                   [](BusDesign& s) {
                       // Both lines are needed: with the front axle merely unsteered, the design
                       // would be the nothing_steered case above.
                       s.axles[0].steered = false;
                       s.axles[1].steered = true;
                   },
                   "ahead"},
        BrokenCase{"axle_wider_than_the_body", [](BusDesign& s) { s.axles[0].half_track_m = 2; },
                   "width"},
        BrokenCase{"axle_outside_the_body", [](BusDesign& s) { s.axles[0].z_m = 7; }, "outside"},
        BrokenCase{"weight_behind_the_rear_axle", [](BusDesign& s) { s.com_z_m = -3.5f; }, "load"},
        BrokenCase{"springs_too_soft", [](BusDesign& s) { s.suspension_hz = 0.5f; }, "bump stops"},
        BrokenCase{"strut_shorter_than_its_minimum",
                   [](BusDesign& s) { s.suspension_rest_m = 0.05f; }, "suspension_rest_m"},
        BrokenCase{"rpm_range_upside_down", [](BusDesign& s) { s.max_rpm = 500; }, "max_rpm"},
        BrokenCase{"lock_below_steering_range", [](BusDesign& s) { s.steer_lock_deg = 20; },
                   "steer_lock_deg"},
        BrokenCase{"nan_axle", [](BusDesign& s) { s.axles[1].z_m = kNan; }, "axle"}),
    case_name<BrokenCase>);

}  // namespace
}  // namespace cb
