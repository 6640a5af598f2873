// The plane-path curves and the line pattern on small regions.

#include "engine/fill/FillLine.hpp"
#include "engine/fill/FillPlanePath.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace Plyvex {
namespace {

using test::square_at;
using testing_support::mm;

// The density is a fraction. The anchor lengths of 1000 are far beyond the size of the regions
// used here, so they do not keep neighbouring lines from being joined; line_fill sets the maximum
// to 0 when it wants separate lines.
InfillParams plane_path_params(float density) {
    InfillParams p;
    p.density = density;
    p.anchor_length = 1000.f;
    p.anchor_length_max = 1000.f;
    p.resolution = 0.0125;
    return p;
}

// Kinds 0 and 2 are the spirals, 1 is the Hilbert curve. Any other value also gives the octagram,
// so loops over the kinds have to stop at 2.
std::unique_ptr<FillPlanePath> plane_path_of(int kind) {
    if (kind == 0)
        return std::make_unique<FillArchimedeanChords>();
    if (kind == 1)
        return std::make_unique<FillHilbertCurve>();
    return std::make_unique<FillOctagramSpiral>();
}

// The spacing and the box are read from the filler, so they are set before the call. The box is
// the region's own here, which ties the position of the curve to that region.
Polylines plane_path_fill(Fill& fill, const ExPolygon& region, float density) {
    fill.spacing = 0.45;
    fill.bounding_box = region.contour.extents();
    Polylines out;
    fill.fill_region(plane_path_params(density), 1, {0.f, Point()}, region, out);
    return out;
}

TEST(PlanePathFill, HilbertCoversEvenAOneUnitBox) {
    for (int32_t side : {1, 3, 7}) {
        SCOPED_TRACE(side);
        InfillPolylineOutput out(1.0);
        FillHilbertCurve().generate_curve(0, 0, side, side, 1.0, out);
        const Points points = out.take_points();
        // The square is at least 2 units wide, a power of two.
        const size_t cells = size_t(std::max(2, int(std::bit_ceil(uint32_t(side + 1)))));
        ASSERT_EQ(points.size(), cells * cells);
        // At scale 1 a step of the curve is one unit along one axis, so the two differences add up
        // to exactly 1. A diagonal step would give 2, a repeated point 0.
        for (size_t k = 1; k < points.size(); ++k)
            EXPECT_EQ(std::abs(points[k].x - points[k - 1].x) +
                          std::abs(points[k].y - points[k - 1].y),
                      1)
                << k;
    }
}

TEST(PlanePathFill, ClipperKeepsPointsOnTheBorder) {
    InfillPolylineClipper clip(BoundingBox(Point(0, 0), Point(10, 10)), 1.0);
    // The points walk along y = 5 from far left into the box: three lie outside, 0 is on the
    // border and 5 is inside. Nothing is asserted about -10, the last point before the border.
    for (double x : {-30., -20., -10., 0., 5.})
        clip.push_curve_point(x, 5.);
    const Points points = clip.take_points();
    ASSERT_FALSE(points.empty());
    EXPECT_NE(std::find(points.begin(), points.end(), Point(0, 5)), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), Point(5, 5)), points.end());
    // The far run outside one side is dropped.
    EXPECT_EQ(std::find(points.begin(), points.end(), Point(-20, 5)), points.end());
}

TEST(PlanePathFill, CurvesStayInTheRegionAndNeedADensity) {
    const ExPolygon square = square_at(-10 * mm, -10 * mm, 20 * mm);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<FillPlanePath> fill = plane_path_of(kind);
        // NaN is tried apart from 0 and -1 because every ordered comparison with it is false, so a
        // plain test for density <= 0 would let it through.
        for (float bad : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN()})
            EXPECT_TRUE(plane_path_fill(*fill, square, bad).empty());
        const Polylines lines = plane_path_fill(*fill, square, 0.15f);
        ASSERT_FALSE(lines.empty());
        BoundingBox box;
        double length = 0;
        for (const Polyline& line : lines) {
            for (const Point& p : line.points)
                box.include(p);
            length += line.total_length();
        }
        // The 5 units, 0.000005 mm, allow for rounding when the curve is cut at the outline.
        EXPECT_GE(box.min.x, -10 * mm - 5);
        EXPECT_LE(box.max.x, 10 * mm + 5);
        EXPECT_GE(box.min.y, -10 * mm - 5);
        EXPECT_LE(box.max.y, 10 * mm + 5);
        // About area / line distance (3 mm at 15 %): 133 mm.
        EXPECT_GT(length, 80 * mm);
        // The bounds are wide because three curves of different shape share them; they catch a
        // missing part or a wrong line distance, not small changes.
        EXPECT_LT(length, 250 * mm);
        // The same region on another layer gives the same curve: none turns.
        EXPECT_EQ(plane_path_fill(*plane_path_of(kind), square, 0.15f), lines);
    }
}

TEST(PlanePathFill, SpiralsOfSeveralIslandsShareTheObjectsCentre) {
    // Two islands of one object, away from its centre; each is filled on its
    // own but both follow the one spiral laid over the object's box.
    const BoundingBox object(Point(-20 * mm, -20 * mm), Point(20 * mm, 20 * mm));
    const ExPolygon whole = square_at(-20 * mm, -20 * mm, 40 * mm);
    const std::vector<ExPolygon> islands{square_at(-18 * mm, -18 * mm, 12 * mm),
                                         square_at(5 * mm, 2 * mm, 14 * mm)};
    // Sets the object's box for every region, unlike plane_path_fill. With its own box each island
    // would get a spiral around its own middle, and the points below would not match.
    const auto fill_in = [&object](FillPlanePath& fill, const ExPolygon& region) {
        fill.spacing = 0.45;
        fill.bounding_box = object;
        Polylines out;
        fill.fill_region(plane_path_params(0.3f), 1, {0.f, Point()}, region, out);
        return out;
    };
    // The Hilbert curve, kind 1, is left out; this test is about the centre of the spirals.
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<FillPlanePath> fill = plane_path_of(kind);
        Points curve;
        // The whole square equals the object's box, so its fill supplies the points of the common
        // spiral against which the islands are compared.
        for (const Polyline& line : fill_in(*fill, whole))
            curve.insert(curve.end(), line.points.begin(), line.points.end());
        // binary_search below needs the points in order; their order along the curve is not used.
        std::sort(curve.begin(), curve.end());
        for (const ExPolygon& island : islands) {
            const BoundingBox box = island.contour.extents();
            size_t inner = 0;
            for (const Polyline& line : fill_in(*fill, island))
                for (const Point& p : line.points) {
                    // Points on the island's outline come from the clipping.
                    if (p.x <= box.min.x + 5 || p.x >= box.max.x - 5 || p.y <= box.min.y + 5 ||
                        p.y >= box.max.y - 5)
                        continue;
                    ++inner;
                    // The match is exact, without a tolerance: both fills must compute the same
                    // integer point, not merely a close one.
                    EXPECT_TRUE(std::binary_search(curve.begin(), curve.end(), p))
                        << p.x << "," << p.y;
                }
            // Makes sure that the comparison ran on real points and not only on skipped ones.
            EXPECT_GE(inner, 5u);
        }
    }
}

// The filler is passed in by reference so that the caller can read the values that the fill leaves
// in it, such as base_width and zigzag_offset.
Polylines line_fill(FillLine& fill, const ExPolygon& region, float density, bool joins) {
    fill.spacing = 0.45;
    InfillParams params = plane_path_params(density);
    if (!joins)
        params.anchor_length_max = 0.f;
    Polylines out;
    fill.fill_region(params, 1, {0.f, Point()}, region, out);
    return out;
}

TEST(LineFill, SlantedPairsReachBeyondTheEnds) {
    const ExPolygon square = square_at(0, 0, 20 * mm);
    FillLine fill;
    for (float bad : {0.f, -0.5f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(line_fill(fill, square, bad, true).empty());

    const Polylines lines = line_fill(fill, square, 0.15f, false);
    // Besides showing that there are lines, this keeps lines.size() / 2 - 1 below from wrapping
    // around as an unsigned value.
    ASSERT_GT(lines.size(), 5u);
    const int32_t width = 450000;
    EXPECT_EQ(fill.base_width, width);
    // At 15 % the lines are about 3 mm apart, so the offset is about 3 - 0.45 = 2.55 mm, and a
    // slanted line shifts by twice that, 5.1 mm, from one end to the other.
    EXPECT_EQ(fill.zigzag_offset, fill.line_distance - width);
    // 0.3 x 450000 = 135000: each line starts at y = -135000 and ends at 20135000, outside the
    // square at both ends.
    const int32_t extra = int32_t(std::lround(0.3 * width));
    size_t slanted = 0;
    for (const Polyline& line : lines) {
        ASSERT_EQ(line.points.size(), 2u);
        const Point& a = line.points.front();
        const Point& b = line.points.back();
        EXPECT_EQ(std::min(a.y, b.y), -extra);
        EXPECT_EQ(std::max(a.y, b.y), 20 * mm + extra);
        // The direction of the slant is left open; straight lines have a difference of 0.
        const int32_t dx = std::abs(a.x - b.x);
        if (dx != 0) {
            ++slanted;
            EXPECT_EQ(dx, 2 * fill.zigzag_offset);
        }
    }
    // About every second line is slanted; the one less allows for an uneven start or end of the
    // row.
    EXPECT_GE(slanted, lines.size() / 2 - 1);

    // Joined: neighbours one line distance apart become one polyline.
    FillLine joined;
    EXPECT_LT(line_fill(joined, square, 0.15f, true).size(), lines.size());
}

TEST(LineFill, SolidLinesAreStraight) {
    FillLine fill;
    const Polylines lines = line_fill(fill, square_at(0, 0, 5 * mm), 1.f, false);
    ASSERT_FALSE(lines.empty());
    // At full density the line distance equals the width, so nothing is left for the slant and
    // both ends of a line share one x.
    EXPECT_EQ(fill.zigzag_offset, 0);
    for (const Polyline& line : lines)
        EXPECT_EQ(line.points.front().x, line.points.back().x);
}

} // namespace
} // namespace Plyvex
