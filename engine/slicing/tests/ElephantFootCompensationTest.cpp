// Elephant-foot compensation: outlines move in by the compensation where the
// material is wide, and keep thin ribs and thin ring walls printable.

#include "engine/slicing/ElephantFootCompensation.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

using testing_support::mm;

// Outer-wall flow of width 0.42 mm and spacing 0.38 mm: a = 0.8 mm.
const Flow wall_flow(0.42f, 0.2f, 0.38f, 0.4f, false);

TEST(ElephantFootCompensation, ThinRibKeptWhileTheBlockShrinks) {
    // A 10 x 10 mm block with a 0.4 mm wide rib 5 mm long on its right side.
    const ExPolygon shape(Polygon{{0, 0},
                                  {10 * mm, 0},
                                  {10 * mm, 4800000},
                                  {15 * mm, 4800000},
                                  {15 * mm, 5200000},
                                  {10 * mm, 5200000},
                                  {10 * mm, 10 * mm},
                                  {0, 10 * mm}});
    const ExPolygons out = compensate_elephant_foot({shape}, wall_flow, 0.15);
    ASSERT_EQ(out.size(), 1u);
    const BoundingBox box = out.front().contour.extents();
    // The far sides of the block move in by the full 0.15 mm.
    EXPECT_NEAR(box.min.x, 150000, 2000);
    EXPECT_NEAR(box.min.y, 150000, 2000);
    EXPECT_NEAR(box.max.y, 10 * mm - 150000, 2000);
    // The rib's sides see each other 0.4 mm away (< a): it keeps its width;
    // only its free tip moves in, by no more than the compensation.
    EXPECT_GT(box.max.x, 15 * mm - 151000);
    const ExPolygons rib_cut = clip_intersect_expolygons(
        out, ExPolygons{ExPolygon(rectangle(12 * mm, 4 * mm, 13 * mm, 6 * mm))});
    ASSERT_EQ(rib_cut.size(), 1u);
    EXPECT_NEAR(rib_cut.front().net_area(), 1. * mm * 400000, 0.01 * mm * 400000);
}

TEST(ElephantFootCompensation, RingWallsByTheirWidth) {
    // A 0.5 mm wall (< a) stays as it is; a 3 mm wall (> c = 1.1 mm) loses
    // 0.15 mm on both sides: the contour shrinks and the hole grows.
    struct Case {
        int32_t wall;
        int32_t shrink;
    };
    for (const Case& c : {Case{500000, 0}, Case{3 * mm, 150000}}) {
        const ExPolygon ring(
            rectangle(0, 0, 20 * mm, 20 * mm),
            {clockwise(rectangle(c.wall, c.wall, 20 * mm - c.wall, 20 * mm - c.wall))});
        const ExPolygon out = compensate_elephant_foot_expolygon(ring, 0.8, 0.15);
        ASSERT_EQ(out.holes.size(), 1u) << c.wall;
        const BoundingBox outer = out.contour.extents();
        const BoundingBox inner = out.holes.front().extents();
        EXPECT_NEAR(outer.min.x, c.shrink, 2000) << c.wall;
        EXPECT_NEAR(outer.max.y, 20 * mm - c.shrink, 2000) << c.wall;
        EXPECT_NEAR(inner.min.x, c.wall - c.shrink, 2000) << c.wall;
        EXPECT_NEAR(inner.max.y, 20 * mm - c.wall + c.shrink, 2000) << c.wall;
    }
}

TEST(ElephantFootCompensation, TooSmallShapesComeBackUnchanged) {
    // c = 0.8 + 2 x 0.15 = 1.1 mm: a 1 mm wide strip is narrower than c; a
    // 2 x 2 mm square is below 5 c² in area.
    for (const ExPolygon& shape : {ExPolygon(rectangle(0, 0, 1 * mm, 30 * mm)),
                                   ExPolygon(rectangle(0, 0, 2 * mm, 2 * mm))}) {
        EXPECT_EQ(compensate_elephant_foot_expolygon(shape, 0.8, 0.15), shape);
    }
    // Large enough: it shrinks.
    const ExPolygon square(rectangle(0, 0, 5 * mm, 5 * mm));
    EXPECT_LT(compensate_elephant_foot_expolygon(square, 0.8, 0.15).net_area(),
              square.net_area() * 0.9);
}

TEST(ElephantFootCompensation, NarrowNeckKeepsTheMinimumWidth) {
    // Two 6 mm squares joined by a 3 mm long neck 1.0 mm wide, between a =
    // 0.8 mm and c = 1.1 mm: each side of the neck moves in by only
    // (1.0 - 0.8) / 2 mm, so 0.8 mm of it is left and the shape stays whole.
    const int32_t lo = 2500000;
    const int32_t hi = 3500000;
    const ExPolygon dumbbell(Polygon{{0, 0},
                                     {6 * mm, 0},
                                     {6 * mm, lo},
                                     {9 * mm, lo},
                                     {9 * mm, 0},
                                     {15 * mm, 0},
                                     {15 * mm, 6 * mm},
                                     {9 * mm, 6 * mm},
                                     {9 * mm, hi},
                                     {6 * mm, hi},
                                     {6 * mm, 6 * mm},
                                     {0, 6 * mm}});
    const ExPolygon out = compensate_elephant_foot_expolygon(dumbbell, 0.8, 0.15);
    EXPECT_TRUE(out.holes.empty());
    const ExPolygons neck = clip_intersect_expolygons(
        ExPolygons{out}, ExPolygons{ExPolygon(rectangle(7 * mm, 0, 8 * mm, 6 * mm))});
    ASSERT_EQ(neck.size(), 1u);
    EXPECT_NEAR(neck.front().net_area(), 1. * mm * 800000, 0.02 * mm * 800000);
}

TEST(ElephantFootCompensation, ResampledOutlineAndItsMarks) {
    // A 1 mm square at 0.5 mm steps: every side split in two; arc positions
    // run from the last input point.
    const Points square{{0, 0}, {mm, 0}, {mm, mm}, {0, mm}};
    std::vector<ResampleMark> marks;
    const Points out = resample_outline(square, 500000., marks);
    ASSERT_EQ(out.size(), 8u);
    ASSERT_EQ(marks.size(), 8u);
    EXPECT_EQ(out[0], Point(0, 500000));
    EXPECT_EQ(out[1], Point(0, 0));
    EXPECT_TRUE(marks[0].interpolated);
    EXPECT_FALSE(marks[1].interpolated);
    EXPECT_EQ(marks[1].source_index, 0u);
    EXPECT_EQ(marks[7].source_index, 3u);
    EXPECT_DOUBLE_EQ(marks[0].arc_position, 500000.);
    EXPECT_DOUBLE_EQ(marks[1].arc_position, 1. * mm);
    EXPECT_DOUBLE_EQ(marks.back().arc_position, 4. * mm);
    EXPECT_TRUE(resample_outline({{0, 0}, {mm, 0}}, 500000., marks).empty());
    EXPECT_TRUE(marks.empty());
}

TEST(ElephantFootCompensation, SmoothingOnlyWeakensCompensation) {
    // Points 0.1 mm apart on a long straight run (closed back far away): one
    // fully compensated point among uncompensated ones.
    Points points;
    for (int32_t i = 0; i < 40; ++i)
        points.emplace_back(i * 100000, 0);
    points.emplace_back(2 * mm, 5 * mm);
    std::vector<float> values(points.size(), -150000.f);
    values[20] = 0.f;
    const std::vector<float> before = values;
    smooth_compensation_band(points, 400000.f, values, 0.3f, 3);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_GE(values[i], before[i]) << i;
    // The neighbours of the uncompensated point are pulled towards it.
    EXPECT_GT(values[16], -150000.f);
    EXPECT_EQ(values[20], 0.f);
    std::vector<float> empty;
    smooth_compensation_band(points, 400000.f, empty, 0.3f, 3);
    EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace Plyvex
