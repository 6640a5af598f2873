#include "engine/geometry/VoronoiExtendedDouble.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

using BoostExtendedDouble = boost::polygon::detail::extended_exponent_fpt<double>;

// Bit for bit: a NaN only has to be a NaN, as the builder never looks further.
::testing::AssertionResult same_double(double expected, double value) {
    if (std::isnan(expected) && std::isnan(value))
        return ::testing::AssertionSuccess();
    if (std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(value))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << value << " instead of " << expected;
}

// Every operation the exact predicates use gives Boost's value, bit for bit:
// operands of all signs, zeros carrying exponents, subnormals, infinities and
// NaNs, exponents far apart and exactly the significant difference apart, and
// results that cancel to zero.
TEST(VoronoiExtendedDouble, OperationsGiveBoostsValues) {
    const std::vector<double> edges = {0.0,
                                       -0.0,
                                       1.0,
                                       -0.75,
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::min(),
                                       -std::numeric_limits<double>::min() / 3,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       3.0 * (1 << 20),
                                       -3.0 * (1 << 20)};
    const std::vector<int> exponents = {0, 1, -1, 53, 54, 55, -54, -55, 1000, -1000};
    testing_support::SplitMix random(11);
    std::vector<std::pair<double, int>> operands;
    for (const double v : edges)
        for (const int e : exponents)
            operands.emplace_back(v, e);
    for (int i = 0; i < 3000; ++i) {
        const double mantissa =
            (random.unit() - 0.5) * std::ldexp(1.0, int(random.next() % 80) - 40);
        operands.emplace_back(mantissa, int(random.next() % 160) - 80);
    }
    size_t checked = 0;
    for (size_t i = 0; i < operands.size(); ++i) {
        const auto [av, ae] = operands[i];
        const BoostExtendedDouble ba(av, ae);
        const VoronoiExtendedDouble va(av, ae);
        ASSERT_TRUE(same_double(ba.d(), va.d())) << av << " * 2^" << ae;
        ASSERT_TRUE(same_double(BoostExtendedDouble(av).d(), VoronoiExtendedDouble(av).d()));
        ASSERT_TRUE(same_double(ba.sqrt().d(), va.sqrt().d())) << "sqrt " << av;
        ASSERT_TRUE(same_double((-ba).d(), (-va).d()));
        EXPECT_EQ(ba.is_pos(), va.is_pos());
        EXPECT_EQ(ba.is_neg(), va.is_neg());
        EXPECT_EQ(ba.is_zero(), va.is_zero());
        // Against a few partners each, near in the list (close exponents) and
        // far (the same value, or one it cancels against).
        for (const size_t j : {i, (i + 1) % operands.size(), (i * 7 + 3) % operands.size()}) {
            const auto [bv, be] = operands[j];
            const BoostExtendedDouble bb(bv, be);
            const VoronoiExtendedDouble vb(bv, be);
            ASSERT_TRUE(same_double((ba + bb).d(), (va + vb).d())) << i << " + " << j;
            ASSERT_TRUE(same_double((ba - bb).d(), (va - vb).d())) << i << " - " << j;
            ASSERT_TRUE(same_double((ba * bb).d(), (va * vb).d())) << i << " * " << j;
            ASSERT_TRUE(same_double((ba / bb).d(), (va / vb).d())) << i << " / " << j;
            // Results kept in the extended form, then combined again: the
            // exponent a zero carries shows only there.
            ASSERT_TRUE(same_double(((ba - bb) + ba).d(), ((va - vb) + va).d())) << i << ", " << j;
            ++checked;
        }
    }
    EXPECT_GT(checked, 9000u);
}

} // namespace
} // namespace Plyvex
