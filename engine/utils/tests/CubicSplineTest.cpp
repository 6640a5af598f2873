#include "engine/utils/CubicSpline.hpp"
#include "engine/utils/BandedMatrix.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(BandedMatrix, SolvesATridiagonalSystem) {
    // [2 1 0; 1 3 1; 0 1 4] x = [3 5 5] has x = [1 1 1].
    BandedMatrix a;
    a.resize(3, 1, 1);
    a.at(0, 0) = 2, a.at(0, 1) = 1;
    a.at(1, 0) = 1, a.at(1, 1) = 3, a.at(1, 2) = 1;
    a.at(2, 1) = 1, a.at(2, 2) = 4;
    const std::vector<double> x = a.solve({3, 5, 5});
    ASSERT_EQ(x.size(), 3u);
    for (double v : x)
        EXPECT_NEAR(v, 1, 1e-14);
    // Decomposed already: a second right-hand side reuses the factors.
    const std::vector<double> y = a.solve({2, 1, 0}, true);
    EXPECT_NEAR(y[0], 1, 1e-14);
    EXPECT_NEAR(y[1], 0, 1e-14);
    EXPECT_NEAR(y[2], 0, 1e-14);
    EXPECT_THROW(a.at(0, 2), InvalidArgument);
    EXPECT_THROW(a.solve({1, 2}, true), InvalidArgument);
    EXPECT_EQ(BandedMatrix().dimension(), 0);
}

TEST(CubicSpline, NaturalSplineAndStraightContinuation) {
    CubicSpline spline;
    spline.fit({0, 1, 2}, {0, 1, 0});
    // Second derivative -3 at the middle point: -x³/2 + 3x/2 on the first piece.
    EXPECT_NEAR(spline.value(0.5), 0.6875, 1e-12);
    EXPECT_NEAR(spline.value(1.5), 0.6875, 1e-12);
    EXPECT_NEAR(spline.value(1), 1, 1e-12);
    EXPECT_NEAR(spline.value(2), 0, 1e-12);
    // Beyond the ends the end slopes continue.
    EXPECT_NEAR(spline.value(-1), -1.5, 1e-12);
    EXPECT_NEAR(spline.value(3), -1.5, 1e-12);

    CubicSpline line;
    line.fit({0, 4}, {1, 3});
    EXPECT_NEAR(line.value(1), 1.5, 1e-12);
    EXPECT_NEAR(line.value(6), 4, 1e-12);
    EXPECT_THROW(CubicSpline().fit({1}, {1}), InvalidArgument);
    EXPECT_THROW(CubicSpline().value(1), InvalidArgument);
}

} // namespace
} // namespace Plyvex
