/*
 * Checks the steps that turn variable-width lines into printable entities: clipping with widths,
 * smoothing and grading of overhang degrees, conversion to loops and multi-paths, turning of
 * loops, and fuzzy skin. Most tests call one function on small hand-made input whose result can be
 * worked out on paper. The conversion test needs a PerimeterGenerator, so it borrows WallFixture
 * for the input and fills in the generator's lower-layer data by hand.
 */
#include "engine/walls/WallLineEntities.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/walls/FuzzySkin.hpp"
#include "engine/walls/OverhangDegrees.hpp"
#include "engine/walls/VariableWidthClip.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex::walls_test {
namespace {

using ClipperLib_Z::ZPath;
using ClipperLib_Z::ZPaths;

// The z of a point is its width, and the clip's points carry 0. Halfway along, the width must be
// 400000 + 0.5 x 100000 = 450000. Intersection keeps the left half and difference the right one,
// so the same cut is seen from both sides.
TEST(VariableWidthClip, WidthsInterpolateInThePlaneAtTheCut) {
    // 0.4 mm widening to 0.5 mm over 10 mm, cut in the middle.
    const ZPath subject{{0, 0, 400000}, {10 * mm, 0, 500000}};
    const ZPaths clip{{{-mm, -mm, 0}, {5 * mm, -mm, 0}, {5 * mm, mm, 0}, {-mm, mm, 0}}};
    for (const auto type :
         {ClipperLib_Z::ClipType::Intersection, ClipperLib_Z::ClipType::Difference}) {
        const ZPaths out = clip_variable_width_path(subject, clip, type);
        ASSERT_EQ(out.size(), 1u);
        // Without this flag the width check would pass unnoticed if no point lay on the cut.
        bool cut_seen = false;
        for (const auto& p : out[0]) {
            EXPECT_GT(p.z, 0) << "every point keeps a width";
            if (p.x == 5 * mm) {
                EXPECT_EQ(p.z, 450000);
                cut_seen = true;
            }
        }
        EXPECT_TRUE(cut_seen);
    }
}

// The triangle's tip touches the line at x = 6 mm, halfway from 400000 to 600000. The subject is
// nowhere narrower than 400000, so a point below that has taken its width from somewhere else.
TEST(VariableWidthClip, CutAtAClipVertexTakesTheWidthOfTheSubject) {
    // The clip's corner lies on the subject: the sweep gives it no width.
    const ZPath subject{{0, 0, 400000}, {4 * mm, 0, 400000}, {8 * mm, 0, 600000}};
    const ZPaths clip{{{6 * mm, 0, 0}, {10 * mm, -mm, 0}, {10 * mm, mm, 0}}};
    const ZPaths out =
        clip_variable_width_path(subject, clip, ClipperLib_Z::ClipType::Intersection);
    ASSERT_FALSE(out.empty());
    for (const auto& path : out)
        for (const auto& p : path)
            EXPECT_GE(p.z, 400000);
}

// The paths lie on the x axis, so a run's length is the difference of its two x values, and runs
// that share an x are joined end to start.
ExtrusionPath straight(int32_t x0, int32_t x1, ExtrusionRole role, int32_t degree) {
    ExtrusionPath p(role);
    p.polyline = Polyline{{x0, 0}, {x1, 0}};
    p.overhang_degree = degree;
    p.width = 0.45f;
    p.height = 0.2f;
    p.mm3_per_mm = 0.08;
    return p;
}

TEST(OverhangDegrees, ShortRunTakesItsSurroundings) {
    // A 0.5 mm run of degree 3 between long degree-0 runs: (3 x 0.5) / 6.5 -> 0.
    ExtrusionPaths paths{straight(0, 5 * mm, ExtrusionRole::OuterWall, 0),
                         straight(5 * mm, 5500000, ExtrusionRole::OuterWall, 3),
                         straight(5500000, 10500000, ExtrusionRole::OuterWall, 0)};
    smooth_overhang_degrees(paths);
    EXPECT_EQ(paths[1].overhang_degree, 0);

    // Next to an overhang wall the walk stops at once: only what lies on the
    // other side counts, weighted with the run.
    ExtrusionPaths beside{straight(0, 5 * mm, ExtrusionRole::OverhangWall, 5),
                          straight(5 * mm, 5500000, ExtrusionRole::OuterWall, 4),
                          straight(5500000, 6 * mm, ExtrusionRole::OuterWall, 0),
                          straight(6 * mm, 20 * mm, ExtrusionRole::OverhangWall, 5)};
    // Run 1 is 0.5 mm of degree 4. The walk does not pass the overhang wall on its left, and on
    // its right it takes in 0.5 mm of degree 0 before the next overhang wall, whose 14 mm do not
    // count.
    smooth_overhang_degrees(beside);
    EXPECT_EQ(beside[1].overhang_degree, 2) << "(4 x 0.5 + 0 x 0.5) / 1.0";
    EXPECT_EQ(beside[0].overhang_degree, 5) << "overhang walls are never smoothed";
}

TEST(OverhangDegrees, LoopSmoothingMergesEqualNeighbours) {
    ExtrusionPaths paths{straight(0, 5 * mm, ExtrusionRole::InnerWall, 0),
                         straight(5 * mm, 5500000, ExtrusionRole::InnerWall, 3),
                         straight(5500000, 10500000, ExtrusionRole::InnerWall, 0)};
    // The middle run drops to degree 0 like its neighbours, and the three become one path. The
    // points where they met are kept, once each.
    smooth_loop_overhang_degrees(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].polyline.points, (Points{{0, 0}, {5 * mm, 0}, {5500000, 0}, {10500000, 0}}));

    ExtrusionPaths kept{straight(0, 5 * mm, ExtrusionRole::InnerWall, 0),
                        straight(5 * mm, 10 * mm, ExtrusionRole::InnerWall, 3)};
    smooth_loop_overhang_degrees(kept);
    EXPECT_EQ(kept.size(), 2u) << "long paths keep their degrees";
}

// A single straight line crosses the edge of the lower layer at right angles, so the distance from
// that edge is simply x and every piece's end can be predicted.
TEST(WallLineEntities, GradingStepsFromInsideToOutsideTheLowerLayer) {
    // Lower layer: x < 0. A 0.5 mm wide line from -5 mm to +5 mm.
    const ExPolygons lower{ExPolygon(rectangle(-20 * mm, -10 * mm, 0, 10 * mm))};
    ExtrusionPaths supported{straight(-5 * mm, 5 * mm, ExtrusionRole::OuterWall, 0)};
    supported[0].width = 0.5f;
    const ExtrusionPaths graded =
        grade_supported_pieces(supported, lower, ExtrusionRole::OuterWall);
    // Degree i runs up to (i + 0.5) w / 5 - w / 2 from the edge: -0.2, -0.1, 0, 0.1, 0.2, 0.3 mm.
    const int32_t ends[] = {-200000, -100000, 0, 100000, 200000, 300000};
    // Six graded pieces, and a seventh for what lies more than 0.3 mm outside.
    ASSERT_EQ(graded.size(), 7u);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(graded[size_t(i)].overhang_degree, i);
        EXPECT_EQ(graded[size_t(i)].role(), ExtrusionRole::OuterWall);
        // A piece may run either way, so its outer end is the larger x of the two; 2 units are
        // left for rounding.
        EXPECT_NEAR(std::max(graded[size_t(i)].first_point().x, graded[size_t(i)].last_point().x),
                    ends[i], 2);
    }
    // The last two pieces share degree 5; the role is what tells the overhang wall from the
    // supported one.
    EXPECT_EQ(graded[6].overhang_degree, 5);
    EXPECT_EQ(graded[6].role(), ExtrusionRole::OverhangWall);
    EXPECT_EQ(graded[6].mm3_per_mm, 0.08) << "the wall's own cross-section";
}

TEST(WallLineEntities, LinesBecomeLoopsAndMultiPaths) {
    WallFixture f;
    f.has_lower = true;
    // A far island first: it misses every line's box, and the island under
    // the lines must still be the one each is split against.
    f.lower = {ExPolygon(rectangle(100 * mm, 100 * mm, 110 * mm, 110 * mm)),
               ExPolygon(rectangle(-20 * mm, -20 * mm, 20 * mm, 20 * mm))};
    f.region.detect_overhang_wall.value = true;
    // The input is built here, so has_lower and lower must be set above this line; otherwise the
    // generator would get a null lower layer.
    PerimeterGenerator g(f.input());
    // The conversion is called directly, without a generate call before it, so the test fills the
    // fields it needs itself. Growing by 0.2 mm moves the lower layer's edge from 20 to 20.2 mm.
    g.lower_islands_grown = offset_polygons(f.lower, 200000.f);
    ASSERT_EQ(g.lower_islands_grown.size(), 2u);
    g.overhang_mm3_per_mm = g.overhang_wall_flow.mm3_per_mm();

    // The ring goes up, right and down, which is clockwise, and is marked closed without repeating
    // its first junction.
    Arachne::ExtrusionLine ring(0, false), open(1, true), empty(1, false);
    ring.is_closed = true;
    for (const Point& p : {Point(0, 0), Point(0, 5 * mm), Point(5 * mm, 5 * mm), Point(5 * mm, 0)})
        ring.junctions.emplace_back(p, 450000, 0);
    // Runs from inside the lower layer out over the edge at x = 20.2 mm.
    for (const Point& p : {Point(10 * mm, 0), Point(30 * mm, 0)})
        open.junctions.emplace_back(p, 450000, 1);
    // The entries point to the three lines above, which have to outlive the conversion.
    std::vector<OrderedWallLine> lines{
        {&ring, ring.isClockwiseLoop(), false}, {&empty, false, false}, {&open, false, false}};
    ReverseFlags flags;
    const ExtrusionEntityCollection out = wall_lines_to_entities(g, lines, flags);
    ASSERT_EQ(out.entities.size(), 2u) << "no entity for a line without junctions";
    ASSERT_TRUE(out.entities[0]->is_loop());
    const auto& loop = static_cast<const ExtrusionLoop&>(*out.entities[0]);
    EXPECT_EQ(loop.loop_role, 0) << "the clockwise outer line";
    EXPECT_GT(loop.polygon().signed_area(), 0) << "made counter-clockwise";
    EXPECT_EQ(loop.wall_index, -1);
    const auto* multi = dynamic_cast<const ExtrusionMultiPath*>(out.entities[1]);
    ASSERT_NE(multi, nullptr);
    // Split at the grown edge: 10 to 20.2 mm is supported, 20.2 to 30 mm is overhang.
    ASSERT_EQ(multi->paths.size(), 2u);
    EXPECT_EQ(multi->paths[0].first_point(), Point(10 * mm, 0)) << "starts on the supported end";
    EXPECT_EQ(multi->paths[0].role(), ExtrusionRole::InnerWall);
    EXPECT_EQ(multi->paths[1].role(), ExtrusionRole::OverhangWall);
    EXPECT_EQ(multi->paths[1].last_point(), Point(30 * mm, 0));
}

TEST(WallDirection, SteepOverhangsAndClockwiseLoops) {
    PrintRegionConfig config;
    const BoundingBox box(Point(-mm, -mm), Point(10 * mm, 10 * mm));
    const ExPolygons lower{ExPolygon(rectangle(0, 0, 4 * mm, 4 * mm))};
    // The first line ends 4 mm beyond the lower square, the second 1 mm short of its edge.
    const Polylines over{Polyline{{mm, mm}, {8 * mm, mm}}};
    const Polylines within{Polyline{{mm, mm}, {3 * mm, mm}}};
    config.overhang_reverse_threshold = ConfigOptionFloatOrPercent(50, true);
    ReverseFlags flags;
    // The second argument picks the flag that a find sets: contours for true, holes for false. The
    // same flags object goes through all three calls, so the checks in between also show that the
    // other flag is left alone.
    EXPECT_FALSE(find_steep_overhang(config, true, box, 0.4, within, &lower, flags));
    EXPECT_FALSE(flags.contours);
    EXPECT_TRUE(find_steep_overhang(config, false, box, 0.4, over, &lower, flags));
    EXPECT_TRUE(flags.holes);
    EXPECT_FALSE(flags.contours);
    config.overhang_reverse_threshold = ConfigOptionFloatOrPercent(0, false);
    EXPECT_TRUE(find_steep_overhang(config, true, box, 0.4, within, &lower, flags))
        << "a zero threshold reverses without looking";

    ExtrusionEntityCollection walls;
    for (uint8_t role : {uint8_t(0), uint8_t(1)}) {
        ExtrusionPath p(role == 0 ? ExtrusionRole::OuterWall : ExtrusionRole::InnerWall);
        // Counter-clockwise, so a loop that has been turned shows a negative area.
        p.polyline = Polyline{{0, 0}, {mm, 0}, {mm, mm}, {0, 0}};
        walls.entities.push_back(new ExtrusionLoop(ExtrusionPaths{p}, role));
    }
    reorient_wall_loops(walls, ReverseFlags{true, true}, true);
    auto area = [&walls](size_t i) {
        return static_cast<const ExtrusionLoop*>(walls.entities[i])->polygon().signed_area();
    };
    EXPECT_GT(area(0), 0) << "internal only: the outer wall keeps its direction";
    EXPECT_LT(area(1), 0);
}

TEST(FuzzySkin, PointsStayWithinTheThicknessAndRepeat) {
    Polygon square = rectangle(0, 0, 10 * mm, 10 * mm);
    Polygon again = square;
    // Two equal copies are roughened one after the other; randomness carried over from the first
    // call would make them differ.
    fuzzify_wall_polygon(square, 300000, 800000);
    fuzzify_wall_polygon(again, 300000, 800000);
    EXPECT_EQ(square.points, again.points) << "the same outline roughens the same way";
    // The outline is 40 mm long, so points about 0.8 mm apart come to some 50.
    EXPECT_GT(square.points.size(), 40u);
    const Polygon original = rectangle(0, 0, 10 * mm, 10 * mm);
    for (const Point& p : square.points) {
        // The distance to the nearest of the square's four side lines; one unit above the
        // thickness is allowed for rounding.
        const double d = std::min(
            {std::abs(p.x), std::abs(p.y), std::abs(p.x - 10 * mm), std::abs(p.y - 10 * mm)});
        EXPECT_LE(d, 300001) << p.x << "," << p.y;
    }
    Polygon unchanged = original;
    fuzzify_wall_polygon(unchanged, 300000, 0);
    EXPECT_EQ(unchanged.points, original.points) << "no point distance: nothing to place";

    // The line is 1000 units long against a point distance of 800000.
    Arachne::ExtrusionLine two(0, false);
    two.junctions = {{{0, 0}, 400000, 0}, {{1000, 0}, 400000, 0}};
    fuzzify_wall_line(two, 300000, 800000);
    EXPECT_EQ(two.junctions.size(), 2u) << "too short for a point: unchanged";
}

} // namespace
} // namespace Plyvex::walls_test
