#include "vehicle/stopping_distance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cb {
namespace {

TEST(StoppingDistance, FollowsSpeedDecelerationAndReaction) {
    const struct {
        float kmh, decel, reaction, metres;
    } cases[] = {
        {36, 5, 0, 10},                    // 10 m/s: 100 / (2 * 5)
        {-36, 5, 0, 10},                   // reversing counts the same
        {36, 5, 1, 20},                    // plus 1 s at 10 m/s
        {72, 5, 0, 40},                    // twice the speed, four times the distance
        {0, 5, 2, 0},    {36, 5, -1, 10},  // a negative reaction time is none
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(stopping_distance_m(c.kmh, c.decel, c.reaction), c.metres)
            << c.kmh << " km/h at " << c.decel;
    EXPECT_TRUE(std::isinf(stopping_distance_m(36, 0)));
    EXPECT_TRUE(std::isinf(stopping_distance_m(36, -2)));
    static_assert(stopping_distance_m(36, 5) == 10.0f);
}

TEST(StoppingDistance, DecelerationToStopIsItsInverse) {
    EXPECT_FLOAT_EQ(decel_to_stop(36, 10), 5);
    EXPECT_FLOAT_EQ(decel_to_stop(-72, 40), 5);
    EXPECT_FLOAT_EQ(decel_to_stop(0, 0), 0);
    EXPECT_TRUE(std::isinf(decel_to_stop(36, 0)));
    EXPECT_FLOAT_EQ(stopping_distance_m(50, decel_to_stop(50, 23)), 23);
}

}  // namespace
}  // namespace cb
