#include "engine/geometry/Rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

TEST(Rounding, EachRuleOnTheSameValues) {
    struct Case {
        double v;
        int32_t toward_zero, half_away, half_up;
    };
    const Case cases[] = {
        {0.49999999999999994, 0, 0, 0}, // floor(v + 0.5) alone would give 1
        {2.5, 2, 3, 3},
        {-2.5, -2, -3, -2},
        {2.7, 2, 3, 3},
        {-2.7, -2, -3, -3},
        {-0.5, 0, -1, 0},
        {1.5, 1, 2, 2},
        {-1e9 - 0.5, -1000000000, -1000000001, -1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(round_toward_zero(c.v), c.toward_zero);
        EXPECT_EQ(round_half_away(c.v), c.half_away);
        EXPECT_EQ(round_half_up(c.v), c.half_up);
    }
}

// Halves away from zero without the library call: the value std::round gives
// on each side of every half and whole, near zero and near the 32-bit ends.
TEST(Rounding, HalfAwayIsTheLibraryRoundNextToHalvesAndWholes) {
    const double bases[] = {0, 1, 2, 3, 1e6, 123456789, 2147483646};
    for (const double base : bases)
        for (const double sign : {1., -1.})
            for (const double step : {0., 0.5}) {
                const double at = sign * (base + step);
                for (const double v : {std::nextafter(at, -1e300), at, std::nextafter(at, 1e300)}) {
                    if (std::abs(v) > 2147483647.)
                        continue;
                    SCOPED_TRACE(v);
                    EXPECT_EQ(round_half_away(v), int32_t(std::round(v)));
                }
            }
}

TEST(Rounding, IntegerHalvingTruncatesTowardZero) {
    EXPECT_EQ(integer_halving(-3, 0), -1);
    EXPECT_EQ(integer_halving(0, 1), 0);
    EXPECT_EQ(integer_halving(-1, 0), 0);
    EXPECT_EQ(integer_halving(5, 0), 2);
    EXPECT_EQ(integer_halving(-5, -2), -3);
}

} // namespace
} // namespace Plyvex
