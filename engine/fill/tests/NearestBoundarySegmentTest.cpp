#include "engine/fill/NearestBoundarySegment.hpp"
#include "testing/ScaledMillimetre.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using testing_support::mm;

Polygon nearest_segment_circle(double cx, double cy, double r, int32_t points) {
    Polygon circle;
    for (int32_t k = 0; k < points; ++k) {
        const double a = 2 * std::numbers::pi * k / points;
        circle.points.emplace_back(int32_t(std::lround(cx + r * std::cos(a))),
                                   int32_t(std::lround(cy + r * std::sin(a))));
    }
    return circle;
}

// Points a search within 100 units can tell apart: every vertex, points
// along every edge and just off it (up to the radius and one unit beyond),
// and the edges' crossings with the lines of a 1 mm lattice, where the cells
// of both grids meet.
Points nearest_segment_queries(const Polygons& polygons, uint64_t seed) {
    testing_support::SplitMix random(seed);
    Points queries;
    const int32_t offsets[] = {0, 1, -1, 50, -50, 99, -99, 100, -100, 101};
    for (const Polygon& polygon : polygons) {
        const size_t n = polygon.points.size();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = polygon.points[i];
            const Point& b = polygon.points[(i + 1) % n];
            queries.push_back(a);
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double length = std::hypot(dx, dy);
            if (length == 0)
                continue;
            const auto along = [&](double t, int32_t off) {
                queries.emplace_back(int32_t(std::lround(a.x + t * dx - off * dy / length)),
                                     int32_t(std::lround(a.y + t * dy + off * dx / length)));
            };
            for (int32_t off : offsets) {
                along(0.5, off);
                along(random.unit(), off);
            }
            for (int64_t x = std::min(a.x, b.x) / mm; x * mm <= std::max(a.x, b.x); ++x)
                if (dx != 0)
                    for (int32_t off : offsets)
                        along((double(x * mm) - a.x) / dx, off);
            for (int64_t y = std::min(a.y, b.y) / mm; y * mm <= std::max(a.y, b.y); ++y)
                if (dy != 0)
                    for (int32_t off : offsets)
                        along((double(y * mm) - a.y) / dy, off);
        }
    }
    return queries;
}

TEST(NearestBoundarySegment, AnswersAsTheCoarseGridOnEveryQuery) {
    // The box starts 16 units (the grid's margin) past the origin, so the
    // cell borders of both grids lie on whole millimetres, where the
    // squares' vertices lie too.
    const BoundingBox box(Point(16, 16), Point(16 + 32 * mm, 16 + 32 * mm));
    const Polygon square(
        {{4 * mm, 4 * mm}, {12 * mm, 4 * mm}, {12 * mm, 12 * mm}, {4 * mm, 12 * mm}});
    Polygon hole({{6 * mm, 6 * mm}, {8 * mm, 6 * mm}, {8 * mm, 8 * mm}, {6 * mm, 8 * mm}});
    hole.orient_clockwise();
    // Two polygons meeting along an edge, and a repeated vertex.
    const Polygon twin(
        {{12 * mm, 4 * mm}, {20 * mm, 4 * mm}, {20 * mm, 4 * mm}, {12 * mm, 12 * mm}});
    struct Case {
        std::string name;
        Polygons polygons;
        int32_t coarse_cell;
    };
    const std::vector<Case> cases{
        {"overlapping branch circles",
         {nearest_segment_circle(10.3 * mm, 9.7 * mm, 3 * mm, 100),
          nearest_segment_circle(13.1 * mm, 11.2 * mm, 2.5 * mm, 100),
          nearest_segment_circle(7.9 * mm, 14.6 * mm, 4 * mm, 100)},
         4 * mm},
        {"square with a hole on cell borders", {square, hole}, 4 * mm},
        {"shared edge, repeated vertex and an empty polygon", {square, Polygon(), twin}, 4 * mm},
        {"circles in one coarse cell",
         {nearest_segment_circle(9 * mm, 9 * mm, 5 * mm, 100)},
         10 * mm},
    };
    for (const Case& c : cases) {
        std::vector<const Polygon*> refs;
        for (const Polygon& p : c.polygons)
            refs.push_back(&p);
        SegmentGrid coarse;
        coarse.set_box(box);
        coarse.build_from_polygon_refs(refs, c.coarse_cell);
        NearestBoundarySegment nearest(refs, box, c.coarse_cell);
        size_t found = 0;
        for (const Point& q : nearest_segment_queries(c.polygons, 7)) {
            const GridClosestPoint want = coarse.find_closest_point(q, 100);
            const GridClosestPoint got = nearest.find(q, 100);
            found += want.found();
            ASSERT_EQ(got.contour_idx, want.contour_idx) << c.name << " at " << q.x << ", " << q.y;
            ASSERT_EQ(got.point_idx, want.point_idx) << c.name << " at " << q.x << ", " << q.y;
            ASSERT_EQ(got.distance, want.distance) << c.name << " at " << q.x << ", " << q.y;
            ASSERT_EQ(got.t, want.t) << c.name << " at " << q.x << ", " << q.y;
        }
        // Most queries lie within the radius: the comparison is not of misses.
        EXPECT_GT(found, 300u) << c.name;
    }
}

} // namespace
} // namespace Plyvex
