#include "engine/slicing/PointRing.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm;

using test::at_mm;

Points points_mm(std::initializer_list<std::pair<double, double>> xy) {
    Points out;
    for (const auto& [x, y] : xy)
        out.push_back(at_mm(x, y));
    return out;
}

TEST(PointRing, EditingKeepsTheRingLinked) {
    PointRing ring(Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring.head(), 0);
    // Erasing the head moves it to the successor.
    EXPECT_EQ(ring.erase(0), 1);
    EXPECT_EQ(ring.head(), 1);
    EXPECT_EQ(ring.to_points(), (Points{{10, 0}, {10, 10}, {0, 10}}));
    // The freed node is reused.
    EXPECT_EQ(ring.insert_before(1, Point(5, -5)), 0);
    EXPECT_EQ(ring.to_points(), (Points{{10, 0}, {10, 10}, {0, 10}, {5, -5}}));
    EXPECT_EQ(ring.prev(ring.head()), 0);
    for (int32_t i = ring.head(); i != -1;)
        i = ring.erase(i);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.head(), -1);
    ring.insert_before(-1, Point(1, 2));
    EXPECT_EQ(ring.to_points(), (Points{{1, 2}}));
}

TEST(PointRing, CloseVerticesMergeAndOuterCornersStay) {
    // 0.005 mm after (10, 0) merges; exactly 0.01 mm before (10, 10) stays.
    // The square's corners are all outer corners.
    PointRing ring(points_mm({{0, 0}, {10, 0}, {10, 0.005}, {10, 10}, {9.99, 10}, {0, 10}}));
    ring.fill_narrow_corners(int32_t(mm));
    EXPECT_EQ(ring.to_points(), points_mm({{0, 0}, {10, 0}, {10, 10}, {9.99, 10}, {0, 10}}));
}

TEST(PointRing, InnerRightAngleGetsAChamferOfTheWidth) {
    PointRing ring(points_mm({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}));
    ring.fill_narrow_corners(int32_t(mm));
    const Points out = ring.to_points();
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[3], Point(10707106, 10000000));
    EXPECT_EQ(out[4], Point(10000000, 10707106));
    EXPECT_NEAR(distance(out[3], out[4]), mm, 2);
}

TEST(PointRing, NarrowNotchIsOpenedToTheWidth) {
    // A V notch 0.1 mm wide at its mouth in the top edge of a rectangle: its
    // tip goes and the mouth spreads along the edge to 1 mm.
    PointRing ring(
        points_mm({{0, 0}, {20, 0}, {20, 10}, {10.1, 10}, {10.05, 5}, {10, 10}, {0, 10}}));
    ring.fill_narrow_corners(int32_t(mm));
    EXPECT_EQ(ring.to_points(),
              (Points{at_mm(0, 0), at_mm(20, 0), at_mm(20, 10), Point(10547738, 10000000),
                      Point(9547739, 10000000), at_mm(0, 10)}));
}

TEST(PointRing, ChamferOutOfReachLeavesTheCutAlone) {
    // A very acute notch at (0, 0) whose longer side passes just over the
    // width (1000 units) from the shorter side's end: no point on it lies the
    // width away, so the notch tip goes and nothing is inserted.
    const Points outline{{100001, 0},        {0, 0},           {199990, 2000},
                         {300000, 2000},     {300000, 300000}, {-100000, 300000},
                         {-100000, -100000}, {100001, -100000}};
    PointRing ring(outline);
    ring.fill_narrow_corners(1000);
    Points expected = outline;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(ring.to_points(), expected);
}

TEST(PointRing, SmallRemainders) {
    // A counter-clockwise triangle stays whatever its height.
    PointRing flat_ccw(points_mm({{0, 0}, {10, 0}, {5, 0.1}}));
    flat_ccw.fill_narrow_corners(int32_t(mm));
    EXPECT_EQ(flat_ccw.size(), 3u);
    // A clockwise one thinner than the width is cleared.
    PointRing flat_cw(points_mm({{0, 0}, {5, 0.1}, {10, 0}}));
    flat_cw.fill_narrow_corners(int32_t(mm));
    EXPECT_TRUE(flat_cw.empty());
    // Two points are no polygon.
    PointRing two(points_mm({{0, 0}, {10, 0}}));
    two.fill_narrow_corners(int32_t(mm));
    EXPECT_TRUE(two.empty());
}

TEST(PointRing, ShortStraightVertices) {
    // (5, 0.001) sits 5 mm along an almost straight bottom edge.
    const Points square = points_mm({{0, 0}, {5, 0.001}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        double length_mm;
        double angle;
        size_t left;
    };
    for (const Case& c :
         {Case{6, 0, 5}, Case{6, 0.01, 4}, Case{6, std::numbers::pi / 2, 4}, Case{4, 0.01, 5}}) {
        SCOPED_TRACE(c.angle);
        PointRing ring(square);
        ring.remove_short_straight_vertices(int32_t(c.length_mm * mm), c.angle);
        EXPECT_EQ(ring.size(), c.left);
    }
    // An edge exactly perpendicular to the chord stays even at a right angle.
    PointRing upright(points_mm({{0, 0}, {0, 1}, {2, 0}}));
    upright.remove_short_straight_vertices(int32_t(2 * mm), std::numbers::pi / 2);
    EXPECT_EQ(upright.size(), 3u);

    PointRing two(points_mm({{0, 0}, {1, 0}}));
    two.remove_short_straight_vertices(int32_t(mm), 0.1);
    EXPECT_TRUE(two.empty());
}

} // namespace
} // namespace Plyvex
