/*
 * Checks how an octree of cubes is cut into infill lines at a given height, first on small
 * hand-built trees and then on a tree built from a mesh. A slice context, made for one height and
 * one of the line directions, carries the state: generate_cube_lines walks the cubes and either
 * extends a line in an open slot or moves it to the finished lines and starts another. The last
 * test runs the whole filler on a region and requires lines that stay inside it and repeat
 * exactly.
 */
#include "engine/fill/FillAdaptive.hpp"
#include "engine/fill/AdaptiveOctree.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Plyvex {
namespace {

using namespace FillAdaptive;

// Stands in a.x of an open slot that no cube has written a line to yet.
constexpr int32_t fa_empty = std::numeric_limits<int32_t>::max();

// Converts millimetres to integer units of 1e-6 mm, so 9.5 gives 9500000. The cast truncates
// toward zero, which matters because the results are compared for exact equality.
Point fa_scaled(double x, double y) {
    return Point(int32_t(x / 1e-6), int32_t(y / 1e-6));
}

// The slice passes through the cube's own centre height, 3, so the vertical distance is zero and
// the line spans the full face diagonal. Expected points are worked out relative to the centre,
// then shifted by (1, 2).
TEST(AdaptiveFiller, LayerThroughACubeCentreGivesItsWidestLine) {
    AdaptiveOctree octree(Vec3d(1., 2., 3.), make_cube_levels(1., 1.));
    ASSERT_EQ(octree.levels.size(), 1u);
    const CubeLevel& l = octree.levels[0];
    OctreeSliceContext context(octree, 3., 0);
    ASSERT_EQ(context.open_lines.size(), 1u);
    generate_cube_lines(context, *octree.root, 0, 0);
    const double x = 0.5 * l.face_diagonal;
    const double y = l.line_xy_offset - l.line_z_reach / std::sqrt(2.);
    EXPECT_EQ(context.open_lines[0], Line(fa_scaled(x + 1., y + 2.), fa_scaled(-x + 1., y + 2.)));
    EXPECT_TRUE(context.finished_lines.empty());
    // Direction 1 turns the same line by 120 degrees.
    OctreeSliceContext turned(octree, 3., 1);
    generate_cube_lines(turned, *octree.root, 0, 0);
    const double c = std::cos(2.0943951023931953), s = std::sin(2.0943951023931953);
    // The rotation is applied around the cube's centre before the shift to (1, 2); the other order
    // would swing the centre itself.
    EXPECT_EQ(turned.open_lines[0].a, fa_scaled(x * c - y * s + 1., x * s + y * c + 2.));
}

// The root is centred at height 0 and sliced at exactly its reach, which no longer counts as
// within reach. The walk must still descend, since the child is centred on the slice.
TEST(AdaptiveFiller, CubeAtItsLineReachDrawsNothingButItsChildrenDo) {
    AdaptiveOctree octree(Vec3d::Zero(), make_cube_levels(3., 1.));
    ASSERT_EQ(octree.levels.size(), 2u);
    const double reach = octree.levels[1].line_z_reach;
    octree.root->children[4] = octree.new_cube(Vec3d(0.5, 0.5, reach));
    OctreeSliceContext context(octree, reach, 0);
    // Two levels need three slots: one for the root and one for each half of its children.
    ASSERT_EQ(context.open_lines.size(), 3u);
    generate_cube_lines(context, *octree.root, 0, 1);
    EXPECT_EQ(context.open_lines[0].a.x, fa_empty);
    // Child 4 is visited in the second half in direction 0: address 2.
    EXPECT_EQ(context.open_lines[1].a.x, fa_empty);
    EXPECT_NE(context.open_lines[2].a.x, fa_empty);
}

// A cube's line continues the open one if the gap to its start is at most 1000 units, tested along
// x and y separately. At 1001 the old line is finished and the new one takes the slot.
TEST(AdaptiveFiller, OpenLineGrowsOnlyWithin1000Units) {
    AdaptiveOctree octree(Vec3d::Zero(), make_cube_levels(1., 1.));
    OctreeSliceContext fresh(octree, 0., 0);
    generate_cube_lines(fresh, *octree.root, 0, 0);
    const Line line = fresh.open_lines[0];
    const Point start(-5000000, 7);
    for (const int32_t gap : {1000, 1001}) {
        for (const bool along_y : {false, true}) {
            OctreeSliceContext context(octree, 0., 0);
            const Point shift = along_y ? Point(0, gap) : Point(gap, 0);
            // The open line ends exactly gap units short of where the cube's line begins, so
            // joining must keep start and adopt line.b.
            context.open_lines[0] = Line(start, line.a - shift);
            generate_cube_lines(context, *octree.root, 0, 0);
            if (gap == 1000) {
                EXPECT_EQ(context.open_lines[0], Line(start, line.b)) << along_y;
                EXPECT_TRUE(context.finished_lines.empty());
            } else {
                EXPECT_EQ(context.open_lines[0], line) << along_y;
                ASSERT_EQ(context.finished_lines.size(), 1u);
                EXPECT_EQ(context.finished_lines[0], Line(start, line.a - shift));
            }
        }
    }
}

TEST(AdaptiveFiller, FillsARegionWithLinesInsideIt) {
    IndexedMesh mesh = test::box({-10, -10, 0}, {10, 10, 20});
    // The mesh is turned into the octree's own orientation before the tree is built from it.
    indexed_mesh_transform(mesh, Transform3d(octree_rotation().toRotationMatrix()), false);
    const AdaptiveOctreePtr octree = build_adaptive_octree(mesh, {}, 1.5, false);
    const ExPolygon square(Polygon{fa_scaled(-9.5, -9.5), fa_scaled(9.5, -9.5), fa_scaled(9.5, 9.5),
                                   fa_scaled(-9.5, 9.5)});
    Filler filler;
    // The filler holds a plain pointer, so the octree must outlive it.
    filler.octree = octree.get();
    filler.spacing = 0.45;
    filler.z = 7.3;
    InfillParams params;
    params.anchor_length = 1000.f;
    params.anchor_length_max = 1000.f;
    // Joined along the boundary, and only chained below 0.05 mm of joins.
    for (const float max : {1000.f, 0.04f}) {
        params.anchor_length_max = max;
        Polylines out;
        filler.fill_region(params, 1, FillDirection(), square, out);
        ASSERT_GT(out.size(), 3u) << max;
        for (const Polyline& pl : out) {
            ASSERT_GE(pl.points.size(), 2u);
            for (const Point& p : pl.points)
                EXPECT_TRUE(std::abs(p.x) <= 9500000 && std::abs(p.y) <= 9500000)
                    << max << " " << p;
        }
        // A second call on the same filler must give identical lines in the same order, so nothing
        // may be carried over from the first.
        Polylines again;
        filler.fill_region(params, 1, FillDirection(), square, again);
        EXPECT_EQ(out, again);
    }
}

} // namespace
} // namespace Plyvex
