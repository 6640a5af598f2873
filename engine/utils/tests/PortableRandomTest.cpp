#include "engine/utils/PortableRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Plyvex {
namespace {

// The values below come from a separate implementation of the 64-bit Mersenne
// twister and of the same formulas: any standard library must give them.
TEST(PortableRandom, ShuffleIsPinnedForTheDecimationSeed) {
    std::mt19937_64 generator(27644437);
    std::vector<int> items(10);
    std::iota(items.begin(), items.end(), 0);
    portable_shuffle(std::span<int>(items), generator);
    EXPECT_EQ(items, std::vector<int>({7, 2, 9, 8, 6, 4, 0, 5, 3, 1}));
}

TEST(PortableRandom, UnitDoublesArePinnedAndBelowOne) {
    std::mt19937_64 generator(27644437);
    EXPECT_DOUBLE_EQ(portable_unit_double(generator), 0.9362776051600223);
    EXPECT_DOUBLE_EQ(portable_unit_double(generator), 0.6153679130870013);
    EXPECT_DOUBLE_EQ(portable_unit_double(generator), 0.640337473642608);
    for (int i = 0; i < 10000; ++i) {
        const double u = portable_unit_double(generator);
        ASSERT_GE(u, 0.);
        ASSERT_LT(u, 1.);
    }
}

TEST(PortableRandom, UniformBelowCoversEveryValueEvenly) {
    std::mt19937_64 generator(1);
    std::vector<int> counts(7, 0);
    for (int i = 0; i < 70000; ++i)
        ++counts[size_t(portable_uniform_below(generator, 7))];
    for (const int c : counts)
        EXPECT_NEAR(c, 10000, 400);
    EXPECT_EQ(portable_uniform_below(generator, 1), 0u);
    // A range above half of 2^64 rejects many draws and still ends.
    const uint64_t large = (uint64_t(1) << 63) + 12345;
    EXPECT_LT(portable_uniform_below(generator, large), large);
}

} // namespace
} // namespace Plyvex
