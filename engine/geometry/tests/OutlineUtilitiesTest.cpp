#include "engine/geometry/CornerSmoothing.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Plyvex {
namespace {

Polygon outline_util_square(int32_t x, int32_t y, int32_t size) {
    return Polygon{Point(x, y), Point(x + size, y), Point(x + size, y + size), Point(x, y + size)};
}

TEST(OutlineUtilities, ListsOfSegmentsAndOutlines) {
    ExPolygon framed(outline_util_square(0, 0, 100));
    Polygon hole = outline_util_square(10, 10, 20);
    std::reverse(hole.points.begin(), hole.points.end());
    framed.holes.push_back(hole);
    const ExPolygons regions{framed, ExPolygon(outline_util_square(200, 0, 50))};
    EXPECT_EQ(number_polygons(regions), 3u);
    EXPECT_EQ(expolygons_to_polygons(regions).size(), 3u);

    // Closed edges: the contour, then its hole, then the next region.
    const Lines edges = expolygons_edges(regions);
    ASSERT_EQ(edges.size(), 12u);
    EXPECT_EQ(edges[3].a, Point(0, 100));
    EXPECT_EQ(edges[3].b, Point(0, 0));
    EXPECT_EQ(edges[4].a, hole.points[0]);
    EXPECT_EQ(edges[8].a, Point(200, 0));

    // Open chains have no closing segment; a lone point gives none.
    const Polylines chains{Polyline{Point(0, 0), Point(5, 0), Point(5, 5)}, Polyline{Point(1, 1)}};
    const Lines segments = polylines_to_lines(chains);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].b, Point(5, 5));

    Polygons squares{outline_util_square(0, 0, 10)};
    const Polylines closed = polygons_to_polylines(std::move(squares));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].points.size(), 5u);
    EXPECT_EQ(closed[0].points.back(), Point(0, 0));

    Polygons list{outline_util_square(0, 0, 10)};
    polygons_append(list, Polygons{outline_util_square(20, 0, 10)});
    EXPECT_EQ(list.size(), 2u);
}

TEST(OutlineUtilities, FixedOffsets) {
    const Polygons square{outline_util_square(0, 0, 1000)};
    EXPECT_EQ(extents_of_polygons(shrink_polygons(square, 100)),
              BoundingBox(Point(100, 100), Point(900, 900)));
    EXPECT_EQ(extents_of_polygons(grow_polygons_10(square)),
              BoundingBox(Point(-10, -10), Point(1010, 1010)));
    // Squares 20 units apart close up (each grows by 10); 30 apart they stay two.
    const Polygons apart{outline_util_square(0, 0, 1000), outline_util_square(1020, 0, 1000)};
    EXPECT_EQ(grow_to_expolygons_10(apart).size(), 1u);
    const Polygons far{outline_util_square(0, 0, 1000), outline_util_square(1030, 0, 1000)};
    EXPECT_EQ(grow_to_expolygons_10(far).size(), 2u);
    // Opening removes a strip thinner than twice the distance and keeps the rest.
    const Polygons with_strip{
        outline_util_square(0, 0, 1000),
        Polygon{Point(1000, 450), Point(3000, 450), Point(3000, 550), Point(1000, 550)}};
    const Polygons opened = open_polygons(clip_union(with_strip), 100);
    EXPECT_EQ(extents_of_polygons(opened), BoundingBox(Point(0, 0), Point(1000, 1000)));
}

TEST(OutlineUtilities, CornersAreCutAndTinyPolygonsDropped) {
    // 10 mm square, 1 mm cut at each corner: 8 points, 4 half-mm² triangles gone.
    Polygons squares{outline_util_square(0, 0, 10000000)};
    Polygons smoothed = polygons_smooth_corners(std::move(squares), 1000000);
    ASSERT_EQ(smoothed.size(), 1u);
    EXPECT_EQ(smoothed[0].points.size(), 8u);
    EXPECT_NEAR(std::abs(polygons_signed_area(smoothed)), 98e12, 1e6);

    // Concave corners stay: an L shape loses only its five convex corners' tips.
    Polygons ell{Polygon{Point(0, 0), Point(20000000, 0), Point(20000000, 10000000),
                         Point(10000000, 10000000), Point(10000000, 20000000), Point(0, 20000000)}};
    smoothed = polygons_smooth_corners(std::move(ell), 1000000);
    ASSERT_EQ(smoothed.size(), 1u);
    EXPECT_EQ(smoothed[0].points.size(), 11u);
    EXPECT_TRUE(std::find(smoothed[0].points.begin(), smoothed[0].points.end(),
                          Point(10000000, 10000000)) != smoothed[0].points.end());

    // A cut longer than half an edge meets the cut from the edge's other end.
    Polygons small{outline_util_square(0, 0, 1000000)};
    smoothed = polygons_smooth_corners(std::move(small), 5000000);
    ASSERT_EQ(smoothed.size(), 1u);
    EXPECT_EQ(smoothed[0].points.size(), 4u);
    EXPECT_EQ(smoothed[0].points[0], Point(0, 500000));

    // Points closer than 0.01 mm merge: a sliver triangle is left with 2 points and goes.
    Polygons sliver{Polygon{Point(0, 0), Point(5000, 0), Point(5000000, 5000000)},
                    outline_util_square(0, 0, 1000000)};
    smoothed = polygons_smooth_corners(std::move(sliver), 0);
    ASSERT_EQ(smoothed.size(), 1u);
    EXPECT_EQ(smoothed[0].points.size(), 4u);
}

} // namespace
} // namespace Plyvex
