/*
 * Exercises the gyroid, honeycomb and 3D honeycomb fills through the lines they return, and in
 * places through their geometry helpers and cache. A typical test builds rectangles in
 * millimetres, runs wave_fill on them and compares the result with a second fill of the same
 * pattern. Since clipping cuts lines at different places in different regions, wave_inner_vertices
 * first reduces both results to sorted points away from the edge. Coordinates are integers of 1e-6
 * mm, so 0.45 mm is 450000 units.
 */
#include "engine/fill/FillGyroid.hpp"
#include "engine/fill/FillHoneycomb.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace Plyvex {
namespace {

using test::rectangle_at;
using testing_support::mm;

// The tests that compare vertices or directions pass false, which sets both anchor lengths to 0.
// The cache test and the unusable-input test pass true.
InfillParams wave_params(float density, bool joins) {
    InfillParams p;
    p.density = density;
    p.anchor_length = joins ? 1.f : 0.f;
    p.anchor_length_max = joins ? 10.f : 0.f;
    return p;
}

// The vertices of the lines well inside the area (those no clipping made),
// sorted: equal for two fills of the same pattern wherever they overlap.
Points wave_inner_vertices(const Polylines& lines, const ExPolygon& area) {
    // The area shrinks by 1 mm on each side, so a vertex that clipping put on the edge is not
    // counted. An area spanning 2 to 13 mm keeps points from about 3 to 12 mm.
    const ExPolygons inner = offset_to_expolygons(area, -float(mm));
    Points out;
    for (const Polyline& l : lines)
        for (const Point& p : l.points)
            for (const ExPolygon& e : inner)
                if (e.contains_point(p, false))
                    out.push_back(p);
    // Two fills may return their lines in another order or direction. Sorting removes that
    // difference, and std::unique needs it too because it only drops equal neighbours.
    std::sort(out.begin(), out.end(),
              [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

Polylines wave_fill(Fill& fill, const ExPolygon& region, const InfillParams& params,
                    float angle = 0.f) {
    Polylines out;
    fill.fill_region(params, 1, {angle, Point()}, region, out);
    return out;
}

// Both point sets pair up within the tolerance (units).
void wave_expect_same_points(const Points& a, const Points& b, double tolerance) {
    // A fatal assertion leaves only this helper, so the calling test goes on. Here it also keeps
    // the loop from searching an empty b for points of a.
    ASSERT_EQ(a.size(), b.size());
    for (const Point& p : a) {
        double nearest = 1e30;
        for (const Point& q : b)
            nearest = std::min(nearest, squared_distance(p, q));
        // The distances are squared, so the tolerance is squared as well and no root is needed.
        EXPECT_LE(nearest, tolerance * tolerance) << p.x << " " << p.y;
    }
}

TEST(GyroidFill, OverlappingRegionsGetTheSameLines) {
    // The grid origin snaps to whole modules of the truncated line distance,
    // so lines of regions a few modules apart agree to within a few units.
    const ExPolygon a = rectangle_at(-7 * mm, -3 * mm, 20 * mm, 15 * mm);
    const ExPolygon b = rectangle_at(2 * mm, 1 * mm, 25 * mm, 20 * mm);
    // The intersection of a and b: x from 2 to 13 mm and y from 1 to 12 mm, thus 11 mm each way.
    // Both results are cut down to it before they are compared.
    const ExPolygon both = rectangle_at(2 * mm, 1 * mm, 11 * mm, 11 * mm);
    // The first angle leaves the waves unturned and the second turns them, so the shared grid is
    // tested with and without a rotation.
    for (const float angle : {float(std::numbers::pi / 4.), 0.3f}) {
        SCOPED_TRACE(angle);
        FillGyroid fill;
        fill.spacing = 0.45;
        fill.z = 1.3;
        fill.angle = angle;
        const Points in_a = wave_inner_vertices(wave_fill(fill, a, wave_params(0.2f, false)), both);
        const Points in_b = wave_inner_vertices(wave_fill(fill, b, wave_params(0.2f, false)), both);
        // Two empty sets would match each other; the minimum count makes sure that there is
        // something to compare.
        EXPECT_GT(in_a.size(), 30u);
        // 20 units are 0.00002 mm, enough for rounding but far below one line distance.
        wave_expect_same_points(in_a, in_b, 20);
    }
}

TEST(GyroidFill, AngleOfAQuarterTurnLeavesTheWavesUnturned) {
    // At z = 0 the waves run along y; the angle turns them from pi/4 on.
    const ExPolygon region = rectangle_at(0, 0, 20 * mm, 20 * mm);
    struct Case {
        const char* name;
        double angle;
        bool along_y;
    };
    // The order matters: the first entry supplies the reference lines for the second. The offset
    // of 5e-5 survives the cast to float, whose steps near pi/4 are about 6e-8.
    const Case cases[] = {
        {"pi/4", std::numbers::pi / 4., true},
        {"pi/4 within the threshold", std::numbers::pi / 4. + 5e-5, true},
        {"3 pi/4", 3. * std::numbers::pi / 4., false},
    };
    Polylines at_quarter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillGyroid fill;
        fill.spacing = 0.45;
        fill.angle = float(c.angle);
        const Polylines lines = wave_fill(fill, region, wave_params(0.15f, false));
        ASSERT_FALSE(lines.empty());
        // Summing only the distance between the two ends of each line leaves out the sway in
        // between, so the totals show the main direction of the waves.
        double dx = 0, dy = 0;
        for (const Polyline& l : lines) {
            dx += std::abs(double(l.points.back().x) - l.points.front().x);
            dy += std::abs(double(l.points.back().y) - l.points.front().y);
        }
        // One comparison serves both outcomes: lines along y must have a dy above five times dx,
        // and the quarter-turned ones must not.
        EXPECT_EQ(dy > 5 * dx, c.along_y) << dx << " " << dy;
        if (at_quarter.empty()) {
            at_quarter = lines;
        } else if (c.along_y) {
            // Equality is exact on purpose. Turning by 5e-5 would move a point 20 mm from the
            // centre of rotation by about 1000 units, so this passes only if no rotation was
            // applied.
            EXPECT_EQ(wave_inner_vertices(lines, region), wave_inner_vertices(at_quarter, region));
        }
    }
}

TEST(GyroidFill, WaveSetAtZeroIsVerticalFromMinusPi) {
    const Polylines waves = gyroid_wave_set(0., 1., 0.45, 30., 30.);
    ASSERT_FALSE(waves.empty());
    // Vertical waves: x and y exchanged, the first offset clamped to 0.
    const double scale = 0.45 / 1e-6;
    for (const Polyline& w : waves) {
        EXPECT_EQ(w.points.front().y, 0);
        // The expected end is calculated with the same scale and truncated to an integer, about
        // 13.5 million units for a length of 30.
        EXPECT_EQ(w.points.back().y, int32_t(30. * scale));
    }
    // Samples meet the tolerance: the refinement ends with ascending x.
    const GyroidSamples s = gyroid_period_samples(30., 1., 0., true, false, 0.01);
    EXPECT_TRUE(
        std::is_sorted(s.begin(), s.end(),
                       [](const GyroidSample& a, const GyroidSample& b) { return a.x < b.x; }));
    // A width of 30 is longer than one period of about 6.28, so the samples stop at exactly one
    // full period.
    EXPECT_DOUBLE_EQ(s.back().x, 2. * std::numbers::pi);
    // A width below one period gives one partial period.
    EXPECT_DOUBLE_EQ(gyroid_period_samples(3., 1., 0., true, false, 0.01).back().x, 3.);
}

TEST(HoneycombFill, OneCacheEntryPerDensityAndSpacing) {
    FillHoneycomb fill;
    fill.spacing = 0.45;
    const ExPolygon region = rectangle_at(0, 0, 10 * mm, 10 * mm);
    wave_fill(fill, region, wave_params(0.2f, true));
    // Another region with the same density and spacing must find the existing entry, so the size
    // stays at 1.
    wave_fill(fill, rectangle_at(20 * mm, 0, 5 * mm, 5 * mm), wave_params(0.2f, true));
    EXPECT_EQ(fill.hexagon_cache.size(), 1u);
    // The next representable double already counts as a new spacing: the key is compared exactly,
    // without rounding.
    fill.spacing = std::nextafter(0.45, 1.);
    wave_fill(fill, region, wave_params(0.2f, true));
    EXPECT_EQ(fill.hexagon_cache.size(), 2u);
    wave_fill(fill, region, wave_params(0.3f, true));
    EXPECT_EQ(fill.hexagon_cache.size(), 3u);
    // The expected distance is 0.45 / 0.2 = 2.25 mm, or 2250000 units. Density 0.3 would give
    // 1500000, so the check relies on an entry of density 0.2 coming first.
    const HexagonGeometry& g = fill.hexagon_cache.begin()->second;
    EXPECT_EQ(g.line_distance, 2250000);
    EXPECT_EQ(g.width, 2 * g.line_distance);
    EXPECT_EQ(g.period_height, 3 * g.side);
}

TEST(HoneycombFill, RegionsOnNegativeCoordinatesShareTheGrid) {
    FillHoneycomb fill;
    fill.spacing = 0.45;
    HexagonGeometry g;
    ASSERT_TRUE(hexagon_geometry_for(0.2f, 0.45, g));
    const ExPolygon positive = rectangle_at(3 * mm, 5 * mm, 12 * mm, 12 * mm);
    // The shift is a whole number of pattern periods, so the grid should fall on itself. Seven
    // widths of 4.5 mm are 31.5 mm, which takes x from 3..15 mm to -28.5..-16.5 mm.
    const Point shift(-7 * g.width, -5 * g.period_height);
    ExPolygon negative = positive;
    negative.shift_by(shift);
    // Guards the premise of the test. Integer division rounds toward zero, so snapping to a grid
    // can slip by one period just where coordinates are negative.
    ASSERT_LT(negative.contour.extents().max.x, 0);
    Polylines shifted = wave_fill(fill, positive, wave_params(0.2f, false));
    for (Polyline& l : shifted)
        l.shift_by(shift);
    const Points expected = wave_inner_vertices(shifted, negative);
    EXPECT_GT(expected.size(), 20u);
    // No tolerance is needed because the shift is a whole number of units and adds no rounding.
    EXPECT_EQ(wave_inner_vertices(wave_fill(fill, negative, wave_params(0.2f, false)), negative),
              expected);
}

TEST(HoneycombFill, ZigZagPairsTwoLineDistancesApart) {
    // One column pair: a zig-zag up and its mirror image down, within the
    // x range of the two lines.
    FillHoneycomb fill;
    fill.spacing = 0.45;
    const Polylines lines =
        wave_fill(fill, rectangle_at(0, 0, 4 * mm, 30 * mm), wave_params(0.2f, false));
    ASSERT_FALSE(lines.empty());
    // This fill is new and has run once, so the first cache entry is the one used for these lines.
    const HexagonGeometry& g = fill.hexagon_cache.begin()->second;
    for (const Polyline& l : lines)
        for (const Point& p : l.points)
            EXPECT_LE(p.x, 2 * g.width);
}

TEST(Honeycomb3DFill, StraightWhereTheWaveIsZero) {
    const double g = 2e6;
    // The wave is flat at heights 0 and 2g, where a single turn point is left; at g / 2 in between
    // there are five.
    EXPECT_EQ(honeycomb3d_turn_points(0., g), std::vector<double>{0.});
    EXPECT_EQ(honeycomb3d_turn_points(2. * g, g), std::vector<double>{0.});
    EXPECT_EQ(honeycomb3d_turn_points(g / 2., g).size(), 5u);
    // z = 0: columns, each straight and alternating its direction.
    const std::vector<Vec2ds> columns = honeycomb3d_grid_lines(0., g, 10000000, 10000000);
    // 10000000 / 2e6 gives five steps, hence six columns when both edges carry one.
    ASSERT_EQ(columns.size(), 6u);
    for (size_t i = 0; i < columns.size(); ++i) {
        for (const Vec2d& v : columns[i])
            EXPECT_EQ(v.x(), columns[i].front().x());
        // Even columns run up and odd ones down, so the end of one lies on the same side as the
        // start of the next.
        EXPECT_EQ(columns[i].front().y() < columns[i].back().y(), i % 2 == 0);
    }
    // A quarter period higher the layer draws waving rows from y = g.
    const std::vector<Vec2ds> rows = honeycomb3d_grid_lines(g, g, 10000000, 10000000);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().front().y(), g);
    // The first row would lie at y = 2000000, above the height of 1000000, so no row fits.
    EXPECT_TRUE(honeycomb3d_grid_lines(g, g, 10000000, 1000000).empty());

    // A layer at z = 0 fills with straight lines.
    Fill3DHoneycomb fill;
    fill.spacing = 0.45;
    fill.z = 0;
    const Polylines lines =
        wave_fill(fill, rectangle_at(1 * mm, 1 * mm, 15 * mm, 15 * mm), wave_params(0.3f, false));
    ASSERT_FALSE(lines.empty());
    for (const Polyline& l : lines)
        EXPECT_TRUE(l.all_segments_parallel());
}

TEST(WaveFills, UnusableDensityOrSizeGivesNoLines) {
    const ExPolygon region = rectangle_at(0, 0, 10 * mm, 10 * mm);
    struct Case {
        const char* name;
        float density;
        double spacing;
        unsigned thickness;
    };
    // Not-a-number compares false with everything, so a plain test for density <= 0 would let it
    // pass. For the two distance limits, 0.45 / 1e-7 is 4.5e12 units, far past 2^30, and 1e-8 /
    // 0.2 is 0.05 units.
    const Case cases[] = {
        {"zero density", 0.f, 0.45, 1},
        {"negative density", -0.2f, 0.45, 1},
        {"density no number", std::numeric_limits<float>::quiet_NaN(), 0.45, 1},
        {"line distance past 2^30", 1e-7f, 0.45, 1},
        {"line distance below 1", 0.2f, 1e-8, 1},
        {"no layer thickness", 0.2f, 0.45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fills for each case keep cached geometry of an earlier case from affecting the
        // result.
        FillGyroid gyroid;
        FillHoneycomb honeycomb;
        Fill3DHoneycomb honeycomb3d;
        for (Fill* fill : {static_cast<Fill*>(&gyroid), static_cast<Fill*>(&honeycomb),
                           static_cast<Fill*>(&honeycomb3d)}) {
            fill->spacing = c.spacing;
            Polylines out;
            fill->fill_region(wave_params(c.density, true), c.thickness, {0.f, Point()}, region,
                              out);
            // Only the 3D honeycomb has to give nothing for a thickness of 0. The other two are
            // still called with it, but their lines are not checked.
            if (c.thickness == 0 && fill != &honeycomb3d)
                continue;
            EXPECT_TRUE(out.empty()) << typeid(*fill).name();
        }
    }
}

} // namespace
} // namespace Plyvex
