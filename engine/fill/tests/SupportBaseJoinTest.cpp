/*
 * Checks how support base lines are joined into paths, first on a 20 mm square with evenly spaced
 * columns, where the expected ends and lengths can be worked out by hand, then through the whole
 * filler on random regions with holes. The hand-built cases pass the same columns and outline to
 * the join and search its output for one telling path. The random case judges only that something
 * is printed and that almost none of it lies outside the region.
 */
#include "engine/fill/Fill.hpp"
#include "engine/fill/FillRectilinear.hpp"
#include "engine/fill/InfillParams.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "testing/ScaledMillimetre.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using testing_support::mm;

// The corners run counterclockwise when x0 < x1 and y0 < y1, so only a hole has to be turned
// round.
Polygon support_join_square(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool hole) {
    Polygon p({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    if (hole)
        p.orient_clockwise();
    return p;
}

// Vertical lines every 2 mm across a 20 mm square, bottom to top, cut by the
// hole's y range where they pass it.
Polylines support_join_columns(int32_t hx0, int32_t hy0, int32_t hx1, int32_t hy1) {
    Polylines lines;
    // Columns stand at x = 1, 3, ... 19 mm, ten in all. A hole from 8 to 12 mm splits those at 9
    // and 11, which gives twelve lines. Bounds of -1 match no column, so callers pass them to
    // leave every line whole.
    for (int32_t x = mm; x < 20 * mm; x += 2 * mm) {
        if (x >= hx0 && x <= hx1) {
            lines.push_back(Polyline(Points{{x, 0}, {x, hy0}}));
            lines.push_back(Polyline(Points{{x, hy1}, {x, 20 * mm}}));
        } else {
            lines.push_back(Polyline(Points{{x, 0}, {x, 20 * mm}}));
        }
    }
    return lines;
}

InfillParams support_join_params(float density) {
    InfillParams params;
    params.density = density;
    return params;
}

// The match is exact, so a path counts only if the point is one of its vertices, not merely
// somewhere along a segment.
bool support_join_holds(const Polyline& path, const Point& p) {
    return std::find(path.points.begin(), path.points.end(), p) != path.points.end();
}

TEST(SupportBaseJoin, ColumnIsJoinedAroundAHole) {
    const int32_t h0 = 8 * mm, h1 = 12 * mm;
    const Polygons boundary{support_join_square(0, 0, 20 * mm, 20 * mm, false),
                            support_join_square(h0, h0, h1, h1, true)};
    Polylines out;
    // 0.4 mm lines 2 mm apart.
    Fill::join_support_base_lines(support_join_columns(h0, h0, h1, h1), boundary,
                                  boundary.front().extents(), out, 0.4, support_join_params(0.2f));
    ASSERT_FALSE(out.empty());
    // The column at 9 mm arrives as two lines ending at y = 8 and y = 12 mm. Finding both ends in
    // one path shows that the two pieces were connected.
    const auto joined = std::find_if(out.begin(), out.end(), [](const Polyline& p) {
        return support_join_holds(p, Point(9 * mm, h0)) && support_join_holds(p, Point(9 * mm, h1));
    });
    EXPECT_NE(joined, out.end()) << "the column at x = 9 mm is one path around the hole";
}

TEST(SupportBaseJoin, UntouchedHoleIsPrintedAsALoop) {
    // A 0.8 mm hole between the columns at 1 and 3 mm.
    const int32_t x0 = 1600000, x1 = 2400000, y0 = 9 * mm, y1 = 9 * mm + 800000;
    const Polygons boundary{support_join_square(0, 0, 20 * mm, 20 * mm, false),
                            support_join_square(x0, y0, x1, y1, true)};
    Polylines out;
    Fill::join_support_base_lines(support_join_columns(-1, -1, -1, -1), boundary,
                                  boundary.front().extents(), out, 0.4, support_join_params(0.2f));
    const auto loop = std::find_if(out.begin(), out.end(), [&](const Polyline& p) {
        return std::all_of(p.points.begin(), p.points.end(), [&](const Point& q) {
            return q.x >= x0 && q.x <= x1 && q.y >= y0 && q.y <= y1;
        });
    });
    // Stops the test here if there is no loop, since the next check dereferences the iterator. The
    // expected length is 4 x 800000 - 60000 = 3140000 units.
    ASSERT_NE(loop, out.end());
    // The perimeter less 0.15 x spacing at its end.
    EXPECT_NEAR(loop->total_length(), 3.2e6 - 0.15 * 0.4e6, 2);
}

TEST(SupportBaseJoin, NoSpacingOrDensityLeavesTheLinesUnjoined) {
    const Polygons boundary{support_join_square(0, 0, 20 * mm, 20 * mm, false)};
    for (const auto& [spacing, density] :
         {std::pair{0.4, 0.f}, std::pair{0.0, 0.2f}, std::pair{-1.0, 0.2f}}) {
        Polylines out;
        const Polylines lines = support_join_columns(-1, -1, -1, -1);
        // The join gets a copy, so the original lines stay available for the comparison, which
        // also requires the same order and the same points.
        Fill::join_support_base_lines(Polylines(lines), boundary, boundary.front().extents(), out,
                                      spacing, support_join_params(density));
        EXPECT_EQ(out, lines);
    }
}

Polygon support_join_star(testing_support::SplitMix& rng, Point centre, int32_t r_min,
                          int32_t r_max, int corners) {
    Polygon out;
    for (int k = 0; k < corners; ++k) {
        // Each corner keeps to the first 0.8 of its own sector as long as rng.unit() stays within
        // 0 to 1. The angles therefore rise with k and the outline goes round the centre in order.
        const double a = (k + 0.8 * rng.unit()) * 2 * std::numbers::pi / corners;
        const double r = r_min + rng.unit() * (r_max - r_min);
        out.points.emplace_back(centre.x + int32_t(r * std::cos(a)),
                                centre.y + int32_t(r * std::sin(a)));
    }
    return out;
}

// The support base filler over random regions with holes, at several
// densities: every path stays inside the region.
TEST(SupportBaseJoin, RandomRegionsKeepEveryPathInside) {
    // The fixed seed gives the same regions on every run, so a reported round number can be
    // reproduced. Adding or reordering draws changes all the regions after that point.
    testing_support::SplitMix rng(103);
    for (int round = 0; round < 24; ++round) {
        ExPolygon region(support_join_star(rng, {0, 0}, 8 * mm, 20 * mm, int(5 + rng.below(25))));
        const int holes = int(rng.below(4));
        for (int h = 0; h < holes; ++h) {
            // Hole centres sit 4 mm from the origin and 120 degrees apart, about 6.9 mm from each
            // other. With radii up to 1.5 mm the holes cannot meet.
            const double a = 2 * std::numbers::pi * h / 3;
            Polygon hole = support_join_star(
                rng, {int32_t(4 * mm * std::cos(a)), int32_t(4 * mm * std::sin(a))}, mm / 2,
                3 * mm / 2, int(3 + rng.below(8)));
            hole.orient_clockwise();
            region.holes.push_back(hole);
        }
        FillSupportBase filler;
        filler.spacing = 0.4;
        filler.angle = float(rng.unit() * std::numbers::pi);
        InfillParams params = support_join_params(round % 3 == 0 ? 0.5f : 0.15f);
        const Polylines out = filler.generate_paths(Surface(SurfaceType::Internal, region), params);
        // An empty result would pass the stray check below, so it has to be ruled out here.
        EXPECT_FALSE(out.empty()) << round;
        // The region is grown by 10000 units, or 0.01 mm, before the paths are cut by it, so that
        // paths running along the border are not counted as outside through rounding.
        const Polylines outside =
            clip_diff_polylines(out, offset_to_expolygons(region, 10000.f).front());
        double stray = 0;
        for (const Polyline& p : outside)
            stray += p.total_length();
        // The limit is a summed length of two units over all paths, not a limit for each path.
        EXPECT_LE(stray, 2.0) << round;
    }
}

} // namespace
} // namespace Plyvex
