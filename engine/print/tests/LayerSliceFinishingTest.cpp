// XY size and elephant-foot compensation of an object's layers, and the
// island boxes made after them.

#include "engine/print/LayerSliceFinishing.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/slicing/SlicingExceptions.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::clockwise;
using test::mm;
using test::net_area_of;
using test::rectangle;
using test::square_at;

// A 10 mm square with a 4 mm square hole in its middle.
ExPolygon holed_square() {
    // The hole must run against the contour, so clockwise() turns it; the first test checks that
    // both orientations survive the offset. The net area is 100 - 16 = 84 mm^2.
    return ExPolygon(rectangle(0, 0, 10 * mm, 10 * mm),
                     {clockwise(rectangle(3 * mm, 3 * mm, 7 * mm, 7 * mm))});
}

TEST(CompensateContoursAndHoles, EachOutlineMovesByItsOwnDelta) {
    struct Case {
        double contour, hole;
        double outer_side, hole_side; // mm, afterwards
    };
    // Deltas are in scaled units, 100000 being 0.1 mm. An outline moves by its delta on both
    // sides, so the contour goes from 10 to 10 + 2 * 0.1 = 10.2 mm. A positive hole delta widens
    // the hole and so removes material.
    for (const Case& c : {Case{0, 0, 10, 4}, Case{100000, 0, 10.2, 4}, Case{0, 100000, 10, 4.2},
                          Case{-100000, -100000, 9.8, 3.8}}) {
        const ExPolygons out = compensate_contours_and_holes(c.contour, c.hole, {holed_square()});
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].holes.size(), 1u);
        const BoundingBox outer = out[0].contour.extents();
        const BoundingBox hole = out[0].holes[0].extents();
        // The slack of 2 units allows for rounding in the offset.
        EXPECT_NEAR(outer.max.x - outer.min.x, c.outer_side * mm, 2) << c.contour;
        EXPECT_NEAR(hole.max.x - hole.min.x, c.hole_side * mm, 2) << c.hole;
        EXPECT_TRUE(out[0].contour.has_counter_clockwise_orientation());
        EXPECT_TRUE(out[0].holes[0].has_clockwise_orientation());
    }
    // A shrink past half the width takes the region and its holes with it.
    EXPECT_TRUE(compensate_contours_and_holes(-6. * mm, 1. * mm, {holed_square()}).empty());
}

// The delta falls linearly, full * (layers - i) / layers: with 3 layers, index 1 gets 200000 * 2 /
// 3 = 133333.3. Index 3 is the first one past the compensated layers and must get exactly 0.
TEST(CompensateLayerSize, ElephantFootFallsOffOverItsLayers) {
    const float full = 200000.f;
    EXPECT_FLOAT_EQ(elephant_foot_delta_of_layer(full, 3, 0), 200000.f);
    EXPECT_NEAR(elephant_foot_delta_of_layer(full, 3, 1), 133333.3, 0.1);
    EXPECT_NEAR(elephant_foot_delta_of_layer(full, 3, 2), 66666.7, 0.1);
    EXPECT_EQ(elephant_foot_delta_of_layer(full, 3, 3), 0.f);
    EXPECT_EQ(elephant_foot_delta_of_layer(0.f, 3, 0), 0.f);
    // A count below 1 counts as 1.
    EXPECT_FLOAT_EQ(elephant_foot_delta_of_layer(full, 0, 0), full);
}

struct CompensateLayerSizeTest : test::ObjectStack {};

TEST_F(CompensateLayerSizeTest, SingleRegionGrowsThenShrinks) {
    add_region();
    make_layers(1);
    set_slices(0, 0, {holed_square()});
    std::vector<ExPolygons> before;
    // The hole delta comes before the contour delta. Here the hole closes from 4 to 4 - 2 * 0.1 =
    // 3.8 mm while the right edge of the contour moves from 10 to 10.1 mm.
    compensate_layer_size(*object, -100000.f, 100000.f, 0.f, before, 0, 1);
    const ExPolygons out = slices_of(0, 0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].holes.size(), 1u);
    const BoundingBox hole = out[0].holes[0].extents();
    EXPECT_NEAR(out[0].contour.extents().max.x, 10.1 * mm, 2);
    EXPECT_NEAR(hole.max.x - hole.min.x, 3.8 * mm, 2);
    // With one region the islands are that region's compensated slices, not the ones from before.
    EXPECT_EQ(layer(0).sliced_polygons, out);
}

TEST_F(CompensateLayerSizeTest, UntouchedWithoutDeltasButIslandsRebuilt) {
    add_region();
    add_region();
    make_layers(1);
    set_slices(0, 0, {square_at(0, 0, 5 * mm)});
    set_slices(0, 1, {square_at(5 * mm, 0, 5 * mm)});
    std::vector<ExPolygons> before;
    // Zero deltas must leave both regions exactly as they were, yet the islands are still made:
    // the two touching 5 mm squares become one island of 50 mm^2.
    compensate_layer_size(*object, 0.f, 0.f, 0.f, before, 0, 1);
    EXPECT_EQ(slices_of(0, 0), ExPolygons{square_at(0, 0, 5 * mm)});
    EXPECT_EQ(slices_of(0, 1), ExPolygons{square_at(5 * mm, 0, 5 * mm)});
    ASSERT_EQ(layer(0).sliced_polygons.size(), 1u);
    EXPECT_NEAR(layer(0).sliced_polygons[0].net_area(), 50. * mm * mm, 0.01 * mm * mm);
}

TEST_F(CompensateLayerSizeTest, FirstRegionKeepsWhatGrownRegionsShare) {
    add_region();
    add_region();
    make_layers(1);
    set_slices(0, 0, {square_at(0, 0, 5 * mm)});
    set_slices(0, 1, {square_at(5 * mm, 0, 5 * mm)});
    std::vector<ExPolygons> before;
    // Each square grows by 0.5 mm, so region 0 reaches x = 5.5 and region 1 would start at 4.5.
    // The strip from 4.5 to 5.5 goes to region 0, which leaves region 1 with 5.5 to 10.5 and no
    // overlap between them.
    compensate_layer_size(*object, 0.f, 500000.f, 0.f, before, 0, 1);
    const BoundingBox a = extents_of_expolygons(slices_of(0, 0));
    const BoundingBox b = extents_of_expolygons(slices_of(0, 1));
    EXPECT_NEAR(a.min.x, -500000, 2);
    EXPECT_NEAR(a.max.x, 5500000, 2);
    EXPECT_NEAR(b.min.x, 5500000, 2);
    EXPECT_NEAR(b.max.x, 10500000, 2);
}

TEST_F(CompensateLayerSizeTest, ElephantFootShrinksFirstLayersAndKeepsTheirOutline) {
    for (size_t regions : {1u, 2u}) {
        SCOPED_TRACE(regions);
        // Layers go before the regions, because a region layer refers to its region.
        object->delete_layers();
        // The loop variable hides the member of the same name, hence this->.
        this->regions.clear();
        for (size_t r = 0; r < regions; ++r)
            add_region();
        object->config().elefant_foot_compensation_layers.value = 2;
        make_layers(3);
        for (size_t i = 0; i < 3; ++i) {
            set_slices(i, 0, {square_at(0, 0, 10 * mm)});
            if (regions == 2)
                set_slices(i, 1, {square_at(10 * mm, 0, 10 * mm)});
        }
        // One entry for each of the two compensated layers, to receive the outlines from before
        // the shrink.
        std::vector<ExPolygons> before(2);
        compensate_layer_size(*object, 0.f, 0.f, 200000.f, before, 0, 3);
        const double side = 10. * double(regions);
        // Layer 0 loses 0.2 mm all round, layer 1 0.1 mm, layer 2 nothing.
        const double shrink[] = {0.2, 0.1, 0};
        for (size_t i = 0; i < 3; ++i) {
            double area = 0;
            for (size_t r = 0; r < regions; ++r)
                area += net_area_of(slices_of(i, r));
            // With two regions only the common outline may shrink: layer 0 keeps 19.6 * 9.6 =
            // 188.16 mm^2. Shrinking each square by itself would open a gap at the seam and leave
            // 2 * 9.6 * 9.6 = 184.32 mm^2.
            EXPECT_NEAR(area, (side - 2 * shrink[i]) * (10 - 2 * shrink[i]) * mm * mm,
                        0.01 * mm * mm)
                << i;
        }
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(net_area_of(before[i]), side * 10 * mm * mm, 0.01 * mm * mm) << i;
    }
}

TEST_F(CompensateLayerSizeTest, IslandBoxesAndRawSlices) {
    add_region();
    make_layers(1);
    set_slices(0, 0, {square_at(0, 0, 2 * mm), square_at(5 * mm, 0, 3 * mm)});
    std::vector<ExPolygons> before;
    compensate_layer_size(*object, 0.f, 0.f, 0.f, before, 0, 1);
    // Boxes are made from the islands, so this has to follow compensate_layer_size, which builds
    // them. Box i belongs to island i.
    compute_island_boxes(*object, 0, 1);
    ASSERT_EQ(layer(0).sliced_bboxes.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(layer(0).sliced_bboxes[i], extents_of_expolygon(layer(0).sliced_polygons[i]));
    EXPECT_EQ(layer(0).layer_regions[0]->raw_slices, slices_of(0, 0));
}

TEST_F(CompensateLayerSizeTest, CanceledPrintStopsBeforeTheLayer) {
    add_region();
    make_layers(1);
    set_slices(0, 0, {holed_square()});
    // Canceling before the calls shows that both passes check for it ahead of touching a layer;
    // the slices compared at the end are still the original ones.
    print.cancel();
    std::vector<ExPolygons> before;
    EXPECT_THROW(compensate_layer_size(*object, 0.f, 100000.f, 0.f, before, 0, 1),
                 CanceledException);
    EXPECT_THROW(compute_island_boxes(*object, 0, 1), CanceledException);
    EXPECT_EQ(slices_of(0, 0), ExPolygons{holed_square()});
}

} // namespace
} // namespace Plyvex
