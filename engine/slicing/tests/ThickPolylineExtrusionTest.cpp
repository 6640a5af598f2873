/*
 * Converts polylines whose width varies along their length into extrusion paths, multi-paths and
 * lists of extrusion entities, then checks points, widths and flow. The same polylines often go
 * through both the path and the multi-path conversion, because the two pick the width of a sloping
 * piece differently. The list conversion is tested last, since its result mixes loops and single
 * paths and hands raw pointers to the caller. Coordinates and widths are in units of a millionth
 * of a millimetre, while flows are in millimetres.
 */
#include "engine/slicing/ThickPolylineExtrusion.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/FlowErrors.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace Plyvex {
namespace {

// Base flow shared by the tests; the expected volume of a path is derived from it by swapping in
// that path's width.
const Flow flow(0.45f, 0.2f, Flow::spacing(0.45f, 0.2f), 0.4f, false);

using test::thick_chain;

// The flow spacing the conversion gives a mean width in units.
float spacing_of(const ExtrusionPath& path) {
    // The polyline's width is used as a spacing, not as the path's width, so it has to be
    // converted back before comparing: 400000 units should return 0.4.
    return Flow::spacing(path.width, path.height);
}

TEST(ThickPolylineExtrusion, ConstantWidthGivesOnePath) {
    // thick_chain takes a start and an end width per line, so three points need four widths.
    const ThickPolyline t =
        thick_chain({{0, 0}, {1000000, 0}, {1000000, 1000000}}, {400000, 400000, 400000, 400000});
    const ExtrusionPaths paths =
        thick_polyline_to_extrusion_paths(t, ExtrusionRole::GapInfill, flow, 50000);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].polyline.points, t.points);
    EXPECT_NEAR(spacing_of(paths[0]), 0.4f, 1e-6);
    EXPECT_DOUBLE_EQ(paths[0].mm3_per_mm, flow.with_width(paths[0].width).mm3_per_mm());
    EXPECT_EQ(paths[0].role(), ExtrusionRole::GapInfill);

    const ExtrusionMultiPath multi =
        thick_polyline_to_multi_path(t, ExtrusionRole::GapInfill, flow, 50000, 100);
    ASSERT_EQ(multi.paths.size(), 1u);
    EXPECT_EQ(multi.paths[0].polyline.points, t.points);
    // With nothing to split or average, both conversions must arrive at the same flow.
    EXPECT_DOUBLE_EQ(multi.paths[0].mm3_per_mm, paths[0].mm3_per_mm);
}

TEST(ThickPolylineExtrusion, GrowingWidthSplitsIntoEqualSteps) {
    // 0.4 mm to 0.6 mm with a 0.05 mm tolerance: four lines of equal length,
    // each starting its own piece.
    const ThickPolyline t = thick_chain({{0, 0}, {4000000, 0}}, {400000, 600000});
    const Points joints = {{0, 0}, {1000000, 0}, {2000000, 0}, {3000000, 0}, {4000000, 0}};

    const ExtrusionPaths paths =
        thick_polyline_to_extrusion_paths(t, ExtrusionRole::GapInfill, flow, 50000);
    ASSERT_EQ(paths.size(), 4u);
    // Middle pieces take the mean of their line, the last its start width.
    const float spacings[] = {0.425f, 0.475f, 0.525f, 0.55f};
    // The widths at the joints are 0.4, 0.45, 0.5, 0.55 and 0.6. The first piece gets (0.4 + 0.45)
    // / 2 = 0.425, while the last gets 0.55 instead of its mean of 0.575.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paths[i].polyline.points, (Points{joints[i], joints[i + 1]}));
        EXPECT_NEAR(spacing_of(paths[i]), spacings[i], 1e-6);
    }

    // The final argument is the merge tolerance: at 100 units it is far below the 50000 between
    // neighbouring pieces, so they stay separate.
    const ExtrusionMultiPath multi =
        thick_polyline_to_multi_path(t, ExtrusionRole::GapInfill, flow, 50000, 100);
    ASSERT_EQ(multi.paths.size(), 4u);
    // The wider ends run 0.45, 0.5, 0.55, 0.6, so the last piece comes out at 0.6 here against
    // 0.55 above.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(multi.paths[i].polyline.points, (Points{joints[i], joints[i + 1]}));
        // Each segment takes its wider end.
        EXPECT_NEAR(spacing_of(multi.paths[i]), 0.45f + 0.05f * i, 1e-6);
    }
    // A merge tolerance above the steps joins them again.
    EXPECT_EQ(
        thick_polyline_to_multi_path(t, ExtrusionRole::GapInfill, flow, 50000, 200000).paths.size(),
        1u);
}

TEST(ThickPolylineExtrusion, MultiPathAbsorbsTinyLinesAndKeepsBridgeFlow) {
    // A 50-unit line first, then one in the middle.
    const ThickPolyline t =
        thick_chain({{0, 0}, {50, 0}, {1000000, 0}, {1000030, 0}, {2000000, 0}},
                    {400000, 400000, 400000, 400000, 400000, 400000, 400000, 400000});
    const ExtrusionMultiPath multi =
        thick_polyline_to_multi_path(t, ExtrusionRole::GapInfill, flow, 50000, 100);
    ASSERT_EQ(multi.paths.size(), 1u);
    // The first tiny line goes into its successor, which now starts at 0, and the middle one into
    // its predecessor, which now ends at 1000030. The polyline's own end points don't move.
    EXPECT_EQ(multi.paths[0].polyline.points, (Points{{0, 0}, {1000030, 0}, {2000000, 0}}));

    // Overhang walls with a bridge flow keep the flow whatever the widths.
    const Flow bridge(0.4f, 0.4f, 0.45f, 0.4f, true);
    const ThickPolyline steps =
        thick_chain({{0, 0}, {1000000, 0}, {2000000, 0}}, {300000, 300000, 500000, 500000});
    const ExtrusionMultiPath overhang =
        thick_polyline_to_multi_path(steps, ExtrusionRole::OverhangWall, bridge, 50000, 100);
    // The width jumps from 0.3 to 0.5 at the middle point, but with a fixed flow there is nothing
    // to split on.
    ASSERT_EQ(overhang.paths.size(), 1u);
    EXPECT_DOUBLE_EQ(overhang.paths[0].mm3_per_mm, bridge.mm3_per_mm());
    // The bridge flow alone doesn't fix the width: under another role the same jump gives two
    // paths.
    EXPECT_EQ(thick_polyline_to_multi_path(steps, ExtrusionRole::GapInfill, bridge, 50000, 100)
                  .paths.size(),
              2u);
}

// The number of pieces is the width change divided by the tolerance. In the grid case below that
// is 400000 / 1 = 400000 pieces on a line of 1000 units, less than one unit for each.
TEST(ThickPolylineExtrusion, Errors) {
    const ThickPolyline t = thick_chain({{0, 0}, {1000000, 0}}, {400000, 400000});
    // Zero and negative tolerances are refused even for this line of constant width, which needs
    // no splitting.
    for (float tolerance : {0.f, -1.f}) {
        EXPECT_THROW(
            thick_polyline_to_extrusion_paths(t, ExtrusionRole::GapInfill, flow, tolerance),
            InvalidArgument);
        EXPECT_THROW(
            thick_polyline_to_multi_path(t, ExtrusionRole::GapInfill, flow, tolerance, 100),
            InvalidArgument);
    }
    // A tolerance that would cut a segment finer than the grid.
    EXPECT_THROW(thick_polyline_to_extrusion_paths(thick_chain({{0, 0}, {1000, 0}}, {0, 400000}),
                                                   ExtrusionRole::GapInfill, flow, 1),
                 InvalidArgument);
    // Too narrow to extrude.
    const ThickPolyline narrow = thick_chain({{0, 0}, {1000000, 0}}, {0, 0});
    EXPECT_THROW(thick_polyline_to_extrusion_paths(narrow, ExtrusionRole::GapInfill, flow, 50000),
                 FlowErrorNegativeSpacing);
    EXPECT_THROW(thick_polyline_to_multi_path(narrow, ExtrusionRole::GapInfill, flow, 50000, 100),
                 FlowErrorNegativeSpacing);
}

TEST(ThickPolylineExtrusion, ListBecomesLoopsAndPaths) {
    const ThickPolylines list = {
        // closed: a loop of two pieces
        thick_chain({{0, 0}, {2000000, 0}, {2000000, 2000000}, {0, 0}},
                    {400000, 400000, 600000, 600000, 600000, 600000}),
        // open: one entity per piece
        thick_chain({{0, 5000000}, {2000000, 5000000}, {4000000, 5000000}},
                    {400000, 400000, 600000, 600000}),
        // all below the length threshold: nothing
        thick_chain({{0, 0}, {50, 0}}, {400000, 400000}),
    };
    ExtrusionEntitiesPtr out;
    thick_polylines_to_extrusions(list, ExtrusionRole::GapInfill, flow, out);
    // The list holds raw pointers that the caller must free. Taking ownership before the first
    // ASSERT matters, because a failing ASSERT returns from the test at once.
    std::vector<std::unique_ptr<ExtrusionEntity>> owned(out.begin(), out.end());
    // One loop, two paths from the open polyline and nothing from the short one.
    ASSERT_EQ(out.size(), 3u);
    const auto* loop = dynamic_cast<const ExtrusionLoop*>(out[0]);
    ASSERT_NE(loop, nullptr);
    // Three lines but two pieces: the width changes once, at (2000000, 0), and the last two lines
    // share 600000.
    EXPECT_EQ(loop->paths.size(), 2u);
    EXPECT_EQ(loop->loop_role, 0);
    // The open polyline is cut at its middle point, leaving one line of two points per entity.
    for (size_t i : {1, 2}) {
        const auto* path = dynamic_cast<const ExtrusionPath*>(out[i]);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->polyline.points.size(), 2u);
    }
}

} // namespace
} // namespace Plyvex
