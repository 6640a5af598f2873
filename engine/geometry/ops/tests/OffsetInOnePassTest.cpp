/*
 * Compares growing a whole set of outlines in a single pass with offset_polygons, which serves as
 * the reference. Each case runs both on the same input and compares the number of outlines, the
 * net area and finally the area found in just one of the results. Exact equality is not asked for,
 * because points may be rounded differently.
 */
#include "engine/geometry/ops/OffsetInOnePass.hpp"

#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

// Builds a counter-clockwise ring of n rounded points starting at (cx + r, cy). The first point is
// not repeated at the end. With n = 40 and r = 1e6 around the origin, k = 10 is a quarter turn and
// gives (0, 1000000).
Polygon one_pass_circle(double cx, double cy, double r, int n) {
    Polygon out;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        out.points.emplace_back(int32_t(std::lround(cx + r * std::cos(a))),
                                int32_t(std::lround(cy + r * std::sin(a))));
    }
    return out;
}

TEST(GrowPolygonsInOnePass, SameRegionAsPathByPath) {
    struct Case {
        const char* name;
        Polygons input;
        float delta;
        JoinType join;
    };
    // Islands with holes, apart and grown into each other, and an island
    // inside another's hole.
    const Polygons ring{one_pass_circle(0, 0, 5e6, 120), clockwise(one_pass_circle(0, 0, 3e6, 90))};
    Polygons crowd = ring;
    // This disk reaches from x 3.6e6 to 7.6e6 and so overlaps the ring, whose outer radius is 5e6.
    // The next one sits free inside the ring's hole, and the rectangle lies far from both.
    crowd.push_back(one_pass_circle(5.6e6, 0, 2e6, 60));
    crowd.push_back(one_pass_circle(0, 0, 1e6, 40));
    crowd.push_back(rectangle(20000000, 0, 21000000, 1000000));
    const Case cases[] = {
        {"ring square", ring, 3e5f, JoinType::Square},
        {"ring closing its hole", ring, 3.5e6f, JoinType::Miter},
        {"crowd square", crowd, 4e5f, JoinType::Square},
        {"crowd round", crowd, 2.5e5f, JoinType::Round},
        {"crowd shrink", crowd, -2e5f, JoinType::Square},
    };
    for (const Case& c : cases) {
        // Both functions must get the same value here, or they would be asked for different
        // corners. It goes with the join: 0.25 for round, 3 for the others.
        const double companion = c.join == JoinType::Round ? 0.25 : 3.;
        const Polygons one_pass = grow_polygons_in_one_pass(c.input, c.delta, c.join, companion);
        const Polygons by_path = offset_polygons(c.input, c.delta, c.join, companion);
        EXPECT_EQ(one_pass.size(), by_path.size()) << c.name;
        EXPECT_NEAR(polygons_signed_area(one_pass), polygons_signed_area(by_path),
                    1e-6 * polygons_signed_area(by_path))
            << c.name;
        // Points may move by a unit: the two regions differ by slivers only.
        const double apart = polygons_signed_area(clip_diff(one_pass, by_path)) +
                             polygons_signed_area(clip_diff(by_path, one_pass));
        // Equal areas could still belong to shifted regions, so what each result has beyond the
        // other is added up and must stay below a hundred-thousandth of the area.
        EXPECT_LT(apart, 1e-5 * polygons_signed_area(by_path)) << c.name;
    }
}

TEST(GrowPolygonsInOnePass, LoneClockwisePathMovesInwardAsAHole) {
    const Polygons hole{clockwise(test::square_1000)};
    const Polygons out = grow_polygons_in_one_pass(hole, 100.f, JoinType::Miter, 3.);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(test::same_ring(out[0], rectangle(100, 100, 900, 900)));
}

} // namespace
} // namespace Plyvex
