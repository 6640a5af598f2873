/*
 * Checks the boolean operations on small axis-parallel rectangles whose results can be worked out
 * by hand. Most rings are compared through same_ring, and holes in flat results are told by their
 * negative signed area. The cropped variants are held against the plain ones instead of fixed
 * shapes.
 */
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;
using test::same_ring;

using test::square_1000;

TEST(BooleanFamilies, DifferenceFlatAndNested) {
    const Polygons hole{rectangle(200, 200, 800, 800)};
    const Polygons flat = clip_diff(Polygons{square_1000}, hole);
    ASSERT_EQ(flat.size(), 2u);
    // A flat result marks a hole only by its orientation, so one of the two rings must be
    // clockwise.
    EXPECT_EQ(std::count_if(flat.begin(), flat.end(),
                            [](const Polygon& p) { return p.signed_area() < 0; }),
              1);

    const ExPolygons nested = clip_diff_expolygons(Polygons{square_1000}, hole);
    ASSERT_EQ(nested.size(), 1u);
    ASSERT_EQ(nested[0].holes.size(), 1u);
    EXPECT_TRUE(same_ring(nested[0].contour, square_1000));
    // The clip was counter-clockwise; as a hole the same ring comes back reversed.
    EXPECT_TRUE(same_ring(nested[0].holes[0], clockwise(hole[0])));
}

TEST(BooleanFamilies, SafetyOffsetGrowsTheClipFirst) {
    const Polygons clip{rectangle(-1000, 0, 500, 1000)};
    const Polygons plain = clip_diff(Polygons{square_1000}, clip);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(same_ring(plain[0], rectangle(500, 0, 1000, 1000)));
    const Polygons safe = clip_diff(Polygons{square_1000}, clip, SafetyOffset::Yes);
    ASSERT_EQ(safe.size(), 1u);
    // The safety offset moves the clip's right edge from 500 to 510. Its other edges lie on or
    // outside the square's border and only move further out, so they leave no trace.
    EXPECT_TRUE(same_ring(safe[0], rectangle(510, 0, 1000, 1000)));
}

TEST(BooleanFamilies, CroppedEqualsUncropped) {
    const Polygons subject{rectangle(0, 0, 100, 100), rectangle(300, 0, 400, 100)};
    const Polygons clip{rectangle(50, -50, 350, 50),
                        // Wholly right of the subject's box grown by 100.
                        rectangle(600, 0, 700, 100),
                        // Reaches far beyond: only its far corners go.
                        {{-5000, 80}, {5000, 80}, {5000, 5000}, {-5000, 5000}}};
    // Cropping may change the clip only where it cannot touch the subject, so both results must be
    // equal.
    EXPECT_EQ(clip_diff_cropped(subject, clip), clip_diff(subject, clip));
    EXPECT_EQ(clip_intersect_cropped(subject, clip), clip_intersect(subject, clip));
    EXPECT_EQ(clip_diff_cropped(subject, clip, SafetyOffset::Yes),
              clip_diff(subject, clip, SafetyOffset::Yes));
    EXPECT_TRUE(clip_diff_cropped({}, clip).empty());
}

TEST(BooleanFamilies, NestedSquaresUnderEvenOddAndNonZero) {
    const Polygons nested{rectangle(0, 0, 1000, 1000), rectangle(200, 200, 800, 800),
                          rectangle(400, 400, 600, 600)};
    // From the outside in the winding is 1, 2, 3, so even-odd fills, empties and fills again:
    // outline, hole and island, with only the hole negative. Non-zero fills all three and leaves
    // the outer ring.
    const Polygons even_odd = clip_union(nested, ops::FillRule::EvenOdd);
    ASSERT_EQ(even_odd.size(), 3u);
    EXPECT_EQ(std::count_if(even_odd.begin(), even_odd.end(),
                            [](const Polygon& p) { return p.signed_area() < 0; }),
              1);
    const Polygons non_zero = clip_union(nested);
    ASSERT_EQ(non_zero.size(), 1u);
    EXPECT_TRUE(same_ring(non_zero[0], nested[0]));

    // Outline, hole, island: each counter-clockwise, outermost first.
    const Polygons ordered = union_nested_outside_in(nested);
    ASSERT_EQ(ordered.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(same_ring(ordered[i], nested[i])) << i;
}

TEST(BooleanFamilies, UnionsMergeOverlapsOnly) {
    const Polygons a{rectangle(0, 0, 100, 100)};
    EXPECT_EQ(clip_union(a, Polygons{rectangle(50, 50, 150, 150)}).size(), 1u);
    EXPECT_EQ(clip_union(a, Polygons{rectangle(200, 0, 300, 100)}).size(), 2u);
    const ExPolygons merged = clip_union_expolygons(
        ExPolygons{ExPolygon(a[0])}, ExPolygons{ExPolygon(rectangle(50, 0, 150, 100))});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(same_ring(merged[0].contour, rectangle(0, 0, 150, 100)));

    const ExPolygons x =
        clip_xor_expolygons(ExPolygons{ExPolygon(a[0])}, ExPolygon(rectangle(50, 50, 150, 150)));
    // The two L-shaped rests touch only at the corners (50, 100) and (100, 50), and must stay
    // separate shapes.
    ASSERT_EQ(x.size(), 2u);
    // Each square of 10000 loses the shared 50 by 50 corner, which leaves 7500 apiece and 15000
    // together.
    EXPECT_DOUBLE_EQ(x[0].net_area() + x[1].net_area(), 2 * (10000.0 - 2500.0));
}

TEST(BooleanFamilies, OpenPathsAndLines) {
    const Polygons clip{square_1000};
    const Lines crossing = clip_intersect_lines(
        ops::ClipType::Intersection,
        {Line({-500, 500}, {1500, 500}), Line({2000, 0}, {3000, 0}), Line({500, 500}, {500, 500})},
        clip);
    // Only the first line leaves a piece: the second lies right of the square, and the third has
    // no length.
    ASSERT_EQ(crossing.size(), 1u);
    // Either direction is accepted, so the test does not tie the clipping to the way the line ran.
    const bool forward = crossing[0] == Line({0, 500}, {1000, 500});
    EXPECT_TRUE(forward || crossing[0] == Line({1000, 500}, {0, 500}));

    const Polylines outline =
        clip_intersect_outlines(Polygons{rectangle(100, 100, 200, 200)}, clip);
    ASSERT_EQ(outline.size(), 1u);
    // The closed ring lies wholly inside the clip and comes back as an open polyline: four corners
    // plus the first one repeated.
    EXPECT_EQ(outline[0].points.size(), 5u);
    EXPECT_EQ(outline[0].points.front(), outline[0].points.back());

    const Polylines outside = clip_diff_polylines(Polyline{{-500, 500}, {1500, 500}}, clip);
    // The square takes out x from 0 to 1000, leaving one piece from -500 to 0 and one from 1000 to
    // 1500.
    EXPECT_EQ(outside.size(), 2u);
}

} // namespace
} // namespace Plyvex
