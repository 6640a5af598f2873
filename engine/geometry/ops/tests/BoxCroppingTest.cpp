/*
 * Checks that cropping to a 100-unit box thins out the points beyond it instead of cutting edges
 * at the border, so an outline may still reach outside. Plain point lists come first, then polygon
 * lists, then regions with holes, which end up as one flat list of polygons. Results are compared
 * point for point, so order and starting vertex count as well as shape.
 */
#include "engine/geometry/ops/BoxCropping.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

const BoundingBox box_100(Point(0, 0), Point(100, 100));

struct CropCase {
    const char* name;
    Points outline;
    Points expected;
};

TEST(CropPointsToBox, DropsOnlyVerticesBeyondOneSideWithBothNeighbours) {
    // Each corner lies beyond two sides but shares neither with both neighbours: (-10, -10) is
    // left of the box like (-10, 110) and below it like (110, -10). So all four stay.
    const Points enclosing{{-10, -10}, {110, -10}, {110, 110}, {-10, 110}};
    const CropCase cases[] = {
        {"spike to the right",
         {{50, 50}, {200, 40}, {300, 50}, {200, 60}},
         {{50, 50}, {200, 40}, {200, 60}}},
        {"wholly inside", {{10, 10}, {90, 10}, {50, 90}}, {{10, 10}, {90, 10}, {50, 90}}},
        {"wholly beyond the right side", {{200, 0}, {300, 0}, {300, 50}, {200, 50}}, {}},
        {"encloses the box", enclosing, enclosing},
        {"vertex on the border stays",
         {{50, 50}, {100, 40}, {100, 60}},
         {{50, 50}, {100, 40}, {100, 60}}},
        {"two points", {{10, 10}, {20, 20}}, {}},
        // The closing vertex is judged against the first vertex kept.
        {"last vertex dropped",
         {{200, 10}, {50, 10}, {50, 90}, {200, 90}, {300, 50}},
         {{200, 10}, {50, 10}, {50, 90}, {200, 90}}},
        // After (150,300) goes, (200,200) is judged against (50,200), which is
        // only above the box, so it stays although it shares the right side
        // with both input neighbours.
        {"judged against the last vertex kept",
         {{50, 200}, {150, 300}, {200, 200}, {200, 50}, {50, 50}},
         {{50, 200}, {200, 200}, {200, 50}, {50, 50}}},
    };
    // Starts filled and carries each result into the next call, so a crop that appended instead of
    // replacing would fail.
    Points out{{1, 1}};
    for (const CropCase& c : cases) {
        crop_points_to_box(c.outline, box_100, out, false);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(CropPointsToBox, KeepWholeReturnsAllPointsOrNothing) {
    const Points spike{{50, 50}, {200, 40}, {300, 50}, {200, 60}};
    Points out;
    // With the flag off (300, 50) would go; with it on, the surviving vertices bring back the
    // whole outline.
    crop_points_to_box(spike, box_100, out, true);
    EXPECT_EQ(out, spike);

    const Points beyond{{200, 0}, {300, 0}, {300, 50}, {200, 50}};
    crop_points_to_box(beyond, box_100, out, true);
    EXPECT_TRUE(out.empty());
}

TEST(CropPolygonsToBox, DropsEmptiedPolygonsKeepingOrder) {
    const Polygon a{{10, 10}, {20, 10}, {20, 20}};
    const Polygon far{{500, 0}, {600, 0}, {600, 50}};
    const Polygon b{{50, 50}, {200, 40}, {300, 50}, {200, 60}};
    // The far polygon and the empty one leave no entry behind, so an index in the result need not
    // match the input's: b moves from 2 to 1.
    const Polygons out = crop_polygons_to_box({a, far, b, Polygon{}}, box_100);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], (Polygon{{50, 50}, {200, 40}, {200, 60}}));
}

TEST(CropExPolygonsToBox, FlatListContourFirstWithoutHolesLeftEmpty) {
    const ExPolygon inside_hole(Polygon{{-50, -50}, {150, -50}, {150, 150}, {-50, 150}},
                                {Polygon{{20, 80}, {80, 80}, {80, 20}, {20, 20}}});
    const ExPolygon far_hole(Polygon{{50, 50}, {400, 50}, {500, 60}, {400, 70}},
                             {Polygon{{300, 55}, {310, 65}, {320, 55}}});
    EXPECT_EQ(crop_expolygon_to_box(far_hole, box_100, false),
              (Polygons{Polygon{{50, 50}, {400, 50}, {400, 70}}}));
    // Keeping whole is settled ring by ring: the contour keeps (500, 60), while the hole, at x =
    // 300 to 320, still goes.
    EXPECT_EQ(crop_expolygon_to_box(far_hole, box_100, true), Polygons{far_hole.contour});

    const Polygons both = crop_expolygons_to_box({far_hole, inside_hole}, box_100, false);
    EXPECT_EQ(both, (Polygons{Polygon{{50, 50}, {400, 50}, {400, 70}}, inside_hole.contour,
                              inside_hole.holes[0]}));
}

} // namespace
} // namespace Plyvex
