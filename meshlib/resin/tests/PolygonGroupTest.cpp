/*
 * Checks the polygon helpers on small integer shapes whose results can be worked out by hand:
 * copying, interpolation, bounding boxes, point tests, splitting into parts and offsetting. The
 * last two tests cover conversion between float points and integer paths, where the rounding rule
 * differs by function: thousandth paths truncate toward zero, grid paths round halves away from
 * zero. Many checks use signed areas, in which a counter-clockwise outline is positive and a
 * clockwise hole negative.
 */
#include "facetweave/PolygonGroup.h"
#include "facetweave/AABB.h"
#include "facetweave/PolygonRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using facetweave::AABB;
using facetweave::PolygonGroup;

namespace {

// With ccw false the same corners come in reverse order, so the area turns negative and the square
// serves as a hole.
Path square(ClipperLib::cInt x0, ClipperLib::cInt y0, ClipperLib::cInt size, bool ccw = true) {
    Path p{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!ccw) {
        std::reverse(p.begin(), p.end());
    }
    return p;
}

} // namespace

// Changes on either side of a copy or an assignment must not reach the other: b grows after the
// copy, then is cleared after the assignment, and a keeps its points both times.
TEST(PolygonRef, OwningPolygonKeepsItsOwnPathAcrossCopies) {
    facetweave::Polygon a(square(0, 0, 10));
    facetweave::Polygon b = a;
    b.add({5, 5});
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.size(), 5u);
    a = b;
    b.clear();
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(b.size(), 0u);
}

TEST(PolygonGroup, NearestIntegerInterpolation) {
    // Each row is x, x0, x1, y0, y1, expected. Halves round away from zero: 1.5 gives 2 and -7.5
    // gives -8. The second row has x outside [x0, x1] and extends the line to -1.5, hence -2.
    const std::vector<std::tuple<long long, long long, long long, long long, long long, long long>>
        cases{{5, 0, 10, 0, 3, 2},  {-5, 0, 10, 0, 3, -2}, {0, 0, 10, 7, 9, 7},
              {10, 0, 10, 7, 9, 9}, {3, 0, 4, 0, -10, -8}, {2, 0, 4, 10, 0, 5}};
    for (const auto& [x, x0, x1, y0, y1, expected] : cases) {
        EXPECT_EQ(facetweave::interpolateAt(x, x0, x1, y0, y1), expected) << x << " " << y1;
    }
}

TEST(PolygonGroup, BoxesStartEmptyAndOnlyNonEmptyOnesExpand) {
    AABB empty{Paths{}};
    EXPECT_TRUE(empty.isEmpty());
    // Growing an empty box must not move its sentinel bounds, or it could no longer be recognised
    // as empty.
    empty.expand(5);
    EXPECT_EQ(empty.min.X, AABB::kEmptyMin);
    EXPECT_EQ(empty.max.Y, AABB::kEmptyMax);

    AABB box{Paths{square(0, 0, 10), square(-5, 3, 2)}};
    EXPECT_EQ(box.min, (IntPoint{-5, 0}));
    EXPECT_EQ(box.max, (IntPoint{10, 10}));
    box.expand(2);
    EXPECT_EQ(box.min, (IntPoint{-7, -2}));
    EXPECT_EQ(box.max, (IntPoint{12, 12}));

    // One included point becomes both corners, which holds only if a new box starts out empty.
    facetweave::AABB3D box3;
    box3.include(facetweave::IntPoint3{1, -2, 3});
    EXPECT_EQ(box3.min, (facetweave::IntPoint3{1, -2, 3}));
    EXPECT_EQ(box3.max, (facetweave::IntPoint3{1, -2, 3}));
}

TEST(PolygonGroup, ContainsPointCountsNestingAndAnswersTheBorderValue) {
    // Both squares wind the same way, so a winding count would put (50, 50) inside; counting
    // crossings as even or odd puts it outside.
    const Paths nested{square(0, 0, 100), square(25, 25, 50)};
    EXPECT_TRUE(PolygonGroup::containsPoint(nested, {10, 10}, false));
    EXPECT_FALSE(PolygonGroup::containsPoint(nested, {50, 50}, true)); // inside both: even
    EXPECT_FALSE(PolygonGroup::containsPoint(nested, {200, 50}, true));
    EXPECT_TRUE(PolygonGroup::containsPoint(nested, {0, 50}, true));
    // The last argument is the answer for a point on a border. It wins over nesting: (25, 50) lies
    // inside the outer square but on the inner one's edge, and gives false.
    EXPECT_FALSE(PolygonGroup::containsPoint(nested, {25, 50}, false));
}

TEST(PolygonGroup, SplitPutsIslandsBeforeTheirEnclosingPart) {
    // A 100-unit outline, a 60-unit hole in it and a 10-unit island in the hole. The island forms
    // a part of its own, and the hole follows its outline within the other part.
    const Paths paths{square(0, 0, 100), square(20, 20, 60, false), square(40, 40, 10)};
    const std::vector<facetweave::Polygons> parts = PolygonGroup::splitIntoParts(paths, false);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(parts[0].size(), 1u);
    EXPECT_DOUBLE_EQ(ClipperLib::Area(parts[0][0].path()), 100.0);
    ASSERT_EQ(parts[1].size(), 2u);
    EXPECT_DOUBLE_EQ(ClipperLib::Area(parts[1][0].path()), 10000.0);
    EXPECT_DOUBLE_EQ(ClipperLib::Area(parts[1][1].path()), -3600.0);
    EXPECT_DOUBLE_EQ(PolygonGroup::areaSum(paths), 10000.0 - 3600.0 + 100.0);
}

TEST(PolygonGroup, OffsetZeroCopiesAndOtherDeltasOffsetTheUnion) {
    // The self-crossing outline shows that delta 0 skips the union, which would have split it
    // where it crosses.
    const Paths bowtie{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}};
    EXPECT_EQ(PolygonGroup::offset(bowtie, 0, ClipperLib::jtMiter, 3.0), bowtie);
    const Paths overlapping{square(0, 0, 10), square(5, 0, 10)};
    const Paths grown = PolygonGroup::offset(overlapping, 1, ClipperLib::jtMiter, 3.0);
    ASSERT_EQ(grown.size(), 1u);
    // The union spans 15 by 10, and one unit on each side makes 17 by 12. Offset separately, the
    // squares would give two 12 by 12 outlines.
    EXPECT_DOUBLE_EQ(ClipperLib::Area(grown[0]), 17.0 * 12.0);
}

TEST(PolygonConversions, ThousandthPathsBothWays) {
    using trimesh::vec3;
    const std::vector<std::vector<vec3>> lists{
        {vec3(1.2345f, -0.0019f, 7.0f), vec3(-2.5f, 1e-4f, 0.0f)}, {}, {vec3(3.0f, 4.0f, 5.0f)}};
    // Products in single precision, truncated toward zero: 1234.5 -> 1234,
    // -1.9 -> -1.
    const Paths paths = facetweave::toThousandthPaths(lists);
    EXPECT_EQ(paths, (Paths{{{1234, -1}, {-2500, 0}}, {}, {{3000, 4000}}}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN becomes 0 and a value too large for Clipper is clamped to hiRange, because converting
    // either straight to an integer is undefined in C++.
    EXPECT_EQ(facetweave::toThousandthPaths({{vec3(nan, 1e30f, 0.0f)}}),
              (Paths{{{0, ClipperLib::hiRange}}}));

    // Z is not stored in the paths, so the caller supplies one height for all points. The empty
    // list keeps its place, so list indices match in both directions.
    const auto back = facetweave::fromThousandthPaths(paths, 0.5f);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], (std::vector<vec3>{vec3(1.234f, -0.001f, 0.5f), vec3(-2.5f, 0.0f, 0.5f)}));
    EXPECT_TRUE(back[1].empty());
    EXPECT_EQ(back[2], (std::vector<vec3>{vec3(3.0f, 4.0f, 0.5f)}));
}

TEST(PolygonConversions, PolygonToGridPathRoundsHalvesAwayFromZero) {
    using trimesh::vec3;
    const std::vector<vec3> polygon{vec3(1.5f, -2.5f, 9.0f), vec3(0.25f, -0.2f, 0.0f),
                                    vec3(1.24f, 0.74f, 0.0f)};
    EXPECT_EQ(facetweave::polygonToGridPath(polygon, 1.0), (Paths{{{2, -3}, {0, 0}, {1, 1}}}));
    // Coordinates are divided by the grid size before rounding: 0.25 / 0.5 = 0.5 gives 1, and 1.24
    // / 0.5 = 2.48 gives 2.
    EXPECT_EQ(facetweave::polygonToGridPath(polygon, 0.5), (Paths{{{3, -5}, {1, 0}, {2, 1}}}));
    // An empty polygon and a zero grid size both give one empty path, not an empty list of paths.
    EXPECT_EQ(facetweave::polygonToGridPath({}, 0.5), Paths(1));
    EXPECT_EQ(facetweave::polygonToGridPath(polygon, 0.0), Paths(1));
}
