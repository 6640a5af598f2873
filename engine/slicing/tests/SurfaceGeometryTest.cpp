// Surfaces and pointers to them handed straight to the clipping and offset
// families: each must read exactly the surface's area, holes included, and
// give what the same areas as plain regions give.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/SurfaceSet.hpp"
#include "engine/slicing/tests/AreaSums.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::clockwise;
using test::net_area_sum;
using test::rectangle;
using test::signed_area_sum;

// A square of side 100 with a 20 x 20 hole and a square of side 100 beside it.
struct TwoSurfaces : ::testing::Test {
    SurfaceSet set;
    SurfacesPtr pointers;
    ExPolygons regions;

    TwoSurfaces() {
        set.surfaces.emplace_back(
            SurfaceType::Top,
            ExPolygon(rectangle(0, 0, 100, 100), {clockwise(rectangle(40, 40, 60, 60))}));
        set.surfaces.emplace_back(SurfaceType::Internal, ExPolygon(rectangle(150, 0, 250, 100)));
        pointers = {&set.surfaces[0], &set.surfaces[1]};
        regions = set.to_expolygons();
    }
};

TEST_F(TwoSurfaces, ClippingReadsTheAreasWithTheirHoles) {
    // The left half of everything: cuts the hole of the first surface open.
    const ExPolygons left{ExPolygon(rectangle(-10, -10, 50, 110))};
    const Polygons right{rectangle(50, -10, 300, 110)};

    const ExPolygons diff = clip_diff_expolygons(set.surfaces, left);
    EXPECT_EQ(diff, clip_diff_expolygons(regions, left));
    EXPECT_DOUBLE_EQ(net_area_sum(diff), 5000 - 200 + 10000);
    EXPECT_EQ(clip_diff_expolygons(pointers, left), diff);
    EXPECT_EQ(clip_diff_expolygons(pointers, right), clip_diff_expolygons(regions, right));

    const ExPolygons inter = clip_intersect_expolygons(pointers, left);
    EXPECT_EQ(inter, clip_intersect_expolygons(regions, left));
    EXPECT_DOUBLE_EQ(net_area_sum(inter), 5000 - 200);
    EXPECT_EQ(clip_intersect_expolygons(set.surfaces, set.surfaces),
              clip_intersect_expolygons(regions, regions));
    EXPECT_DOUBLE_EQ(net_area_sum(clip_intersect_expolygons(set.surfaces, regions)), 9600 + 10000);

    // Surfaces as the clip.
    const Polygons frame{rectangle(-10, -10, 300, 110)};
    const ExPolygons uncovered = clip_diff_expolygons(frame, set.surfaces);
    EXPECT_EQ(uncovered, clip_diff_expolygons(frame, regions));
    EXPECT_DOUBLE_EQ(net_area_sum(uncovered), 310.0 * 120 - 9600 - 10000);
    EXPECT_DOUBLE_EQ(signed_area_sum(clip_diff(frame, pointers)), 310.0 * 120 - 9600 - 10000);
}

TEST_F(TwoSurfaces, OffsetsReadTheAreasWithTheirHoles) {
    // Grown by 30 the two surfaces meet and merge; the hole shrinks to 0.
    const Polygons grown = offset_polygons(set.surfaces, 30);
    EXPECT_EQ(grown, offset_polygons(regions, 30));
    EXPECT_EQ(offset_polygons(pointers, 30), grown);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_DOUBLE_EQ(signed_area_sum(grown), 310.0 * 160);

    // Shrunk by 5 they stay apart and the hole grows.
    const ExPolygons shrunk = offset_to_expolygons(set.surfaces, -5);
    EXPECT_EQ(shrunk, offset_to_expolygons(regions, -5));
    ASSERT_EQ(shrunk.size(), 2u);
    EXPECT_DOUBLE_EQ(net_area_sum(shrunk), 90.0 * 90 - 30 * 30 + 90 * 90);
    EXPECT_EQ(offset_to_expolygons(pointers, -5), shrunk);
}

} // namespace
} // namespace Plyvex
