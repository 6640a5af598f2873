/*
 * Checks that conversions from double to integer stop at the target type's limits and turn NaN
 * into 0.
 */
#include "engine/utils/SaturatedCast.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Plyvex {
namespace {

TEST(SaturatedCast, ClampsInsteadOfWrapping) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int32_t truncated, rounded;
    };
    // The cast drops the fraction, while rounding sends halves away from zero: -1500.5 gives -1500
    // and -1501.
    const Case cases[] = {
        {1500.5, 1500, 1501},         {-1500.5, -1500, -1501},
        {1500.4, 1500, 1500},         {3e9, INT32_MAX, INT32_MAX},
        {-3e9, INT32_MIN, INT32_MIN}, {inf, INT32_MAX, INT32_MAX},
        {-inf, INT32_MIN, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(saturated_cast<int32_t>(c.value), c.truncated);
        EXPECT_EQ(saturated_round<int32_t>(c.value), c.rounded);
    }
    // An unsigned target has 0 as its lower limit, so negative values end there.
    EXPECT_EQ(saturated_cast<unsigned>(-5.0), 0u);
    EXPECT_EQ(saturated_cast<unsigned>(1e12), std::numeric_limits<unsigned>::max());
}

} // namespace
} // namespace Plyvex
