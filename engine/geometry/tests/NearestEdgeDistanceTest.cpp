#include "engine/geometry/NearestEdgeDistance.hpp"

#include "engine/geometry/clipper/tests/FillOracle.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace Plyvex {
namespace {

using test::at_mm;

// Every edge of every outline, the least of their squared distances: the
// loop the runs must agree with bit for bit.
double every_edge(const ExPolygon& area, const Point& p) {
    double best = std::numeric_limits<double>::max();
    const auto visit = [&](const Polygon& polygon) {
        const Points& pts = polygon.points;
        for (size_t i = 0, n = pts.size(); i < n; ++i)
            best = std::min(best, ClipperLib::oracle::squared_distance_to_segment(
                                      p, pts[i], pts[i + 1 == n ? 0 : i + 1]));
    };
    visit(area.contour);
    for (const Polygon& hole : area.holes)
        visit(hole);
    return best;
}

// A wavy ring of `count` points round the origin, radius r mm.
Polygon wavy(size_t count, double r, double wave) {
    Polygon out;
    for (size_t k = 0; k < count; ++k) {
        const double t = 2 * std::numbers::pi * double(k) / double(count);
        const double radius = r * (1 + wave * std::sin(9 * t));
        out.points.push_back(at_mm(radius * std::cos(t), radius * std::sin(t)));
    }
    return out;
}

TEST(NearestEdgeDistance, AgreesWithEveryEdgeBitForBit) {
    struct Case {
        std::string name;
        ExPolygon area;
    };
    // A comb: long teeth whose runs' boxes overlap those of the teeth beside.
    Polygon comb{at_mm(0, 0), at_mm(30, 0), at_mm(30, 10)};
    for (int k = 14; k >= 0; --k) {
        comb.points.push_back(at_mm(2 * k + 2, 10));
        comb.points.push_back(at_mm(2 * k + 2, 2));
        comb.points.push_back(at_mm(2 * k + 1, 2));
        comb.points.push_back(at_mm(2 * k + 1, 10));
    }
    comb.points.push_back(at_mm(0, 10));
    const std::vector<Case> cases{
        {"branch circle", ExPolygon(wavy(100, 3, 0))},
        {"wavy outline with wavy holes",
         ExPolygon(wavy(700, 20, 0.1),
                   {test::clockwise(wavy(90, 4, 0.2)), test::clockwise(wavy(33, 1, 0))})},
        {"comb", ExPolygon(comb)},
        {"fewer points than a run", ExPolygon(test::rectangle(0, 0, 5000000, 2000000))},
        {"repeated points", ExPolygon(Polygon{at_mm(0, 0), at_mm(0, 0), at_mm(4, 0), at_mm(4, 0),
                                              at_mm(4, 4), at_mm(0, 4), at_mm(0, 4)})},
        {"one point", ExPolygon(Polygon{at_mm(1, 1)})},
    };
    // Squared bounds from 0.25 mm to 4 mm, open on either side.
    constexpr double sq_mm = 1e12;
    const std::vector<std::pair<double, double>> bounds{
        {0., 0.0625 * sq_mm},
        {sq_mm, std::numeric_limits<double>::max()},
        {0.0625 * sq_mm, 16 * sq_mm},
        {4 * sq_mm, 4 * sq_mm},
    };
    for (const Case& c : cases) {
        const NearestEdgeDistance distance(c.area);
        // Points inside, on and well outside the outlines.
        for (int i = -25; i <= 35; ++i)
            for (int j = -25; j <= 25; ++j) {
                const Point p = at_mm(i * 1.013, j * 0.987);
                const double exact = every_edge(c.area, p);
                ASSERT_EQ(distance.squared(p), exact) << c.name << " at " << i << ", " << j;
                // Within the bounds the exact distance, beyond them a value
                // beyond the bound passed.
                for (const auto& [low, high] : bounds) {
                    const double got = distance.squared_between(p, low, high);
                    if (exact < low)
                        ASSERT_LT(got, low) << c.name << " at " << i << ", " << j;
                    else if (exact > high)
                        ASSERT_GT(got, high) << c.name << " at " << i << ", " << j;
                    else
                        ASSERT_EQ(got, exact) << c.name << " at " << i << ", " << j;
                }
            }
        for (const Point& p : c.area.contour.points)
            ASSERT_EQ(distance.squared(p), 0.) << c.name;
    }
}

TEST(NearestEdgeDistance, AreaWithoutPointsIsFarFromEverything) {
    const ExPolygon empty;
    const NearestEdgeDistance distance(empty);
    EXPECT_EQ(distance.squared(Point(0, 0)), std::numeric_limits<double>::max());
}

} // namespace
} // namespace Plyvex
