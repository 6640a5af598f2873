// Painted areas moving material between an object's regions.

#include "engine/print/PaintedColorRegions.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace Plyvex {
namespace {

using test::mm;
using test::net_area_of;
using test::square_at;

ExPolygons strip(int32_t x0, int32_t x1) {
    return {ExPolygon(Polygon({{x0, 0}, {x1, 0}, {x1, 10 * mm}, {x0, 10 * mm}}))};
}

// The painted areas of one layer for filaments 1 and 2.
std::vector<ExPolygons> paint(ExPolygons first, ExPolygons second) {
    std::vector<ExPolygons> out(2);
    out[0] = std::move(first);
    out[1] = std::move(second);
    return out;
}

// Region 0 prints with filament 1; painted with filament 2 its material
// goes to region 1. Two filaments.
struct PaintedRegions : test::ObjectStack {
    ObjectRegionSet* set = new ObjectRegionSet;

    PaintedRegions() {
        print.config().filament_diameter.values = {1.75, 1.75};
        for (int i = 0; i < 2; ++i) {
            set->regions.push_back(std::make_unique<PrintRegion>(region_config(), 0));
            set->regions.back()->set_object_region_id(i);
        }
        RangeRegions range;
        range.z_to = std::numeric_limits<double>::max();
        range.volume_regions.push_back({nullptr, -1, set->regions[0].get(), nullptr});
        range.painted_regions = {{1, 0, set->regions[0].get()}, {2, 0, set->regions[1].get()}};
        set->ranges.push_back(std::move(range));
        object->set_region_set(ObjectRegionSetRef(set));
        make_layers(2);
        for (size_t i = 0; i < 2; ++i) {
            object->layers()[i]->layer_regions.clear();
            for (const auto& region : set->regions)
                object->layers()[i]->add_region(region.get());
            set_slices(i, 0, strip(0, 10 * mm));
        }
    }
    // Per layer, per filament.
    void assign(ColorSegmentsByLayer segments) {
        assign_color_segments(*object, segments, print, 0, object->layers().size());
    }
};

TEST_F(PaintedRegions, PaintedHalfMovesToThePaintedRegion) {
    // Layer 0: right half painted with filament 2; layer 1: nothing painted.
    assign({paint({}, strip(5 * mm, 10 * mm)), paint({}, {})});
    EXPECT_NEAR(net_area_of(slices_of(0, 0)), 50. * mm * mm, 0.01 * mm * mm);
    EXPECT_NEAR(net_area_of(slices_of(0, 1)), 50. * mm * mm, 0.01 * mm * mm);
    EXPECT_EQ(slices_of(1, 0), strip(0, 10 * mm));
    EXPECT_TRUE(slices_of(1, 1).empty());
}

TEST_F(PaintedRegions, OwnFilamentKeepsAndSliversGo) {
    // Painted all over with its own filament: kept whole. Painted with
    // filament 2 but for a 0.0008 mm strip: the strip is dropped.
    assign({paint(strip(0, 10 * mm), {}), paint({}, strip(800, 10 * mm))});
    EXPECT_NEAR(net_area_of(slices_of(0, 0)), 100. * mm * mm, 0.01 * mm * mm);
    EXPECT_TRUE(slices_of(0, 1).empty());
    EXPECT_TRUE(slices_of(1, 0).empty());
    EXPECT_NEAR(net_area_of(slices_of(1, 1)), 100. * mm * mm - 800. * 10 * mm, 0.01 * mm * mm);
}

TEST_F(PaintedRegions, NoEntryForAFilamentLeavesThePaintInPlace) {
    // The region set gives no region for filament 2: the paint stays where
    // it is rather than being lost.
    set->ranges[0].painted_regions.pop_back();
    assign({paint({}, strip(5 * mm, 10 * mm)), paint({}, {})});
    EXPECT_NEAR(net_area_of(slices_of(0, 0)), 100. * mm * mm, 0.01 * mm * mm);
    EXPECT_TRUE(slices_of(0, 1).empty());
}

TEST_F(PaintedRegions, WithoutSegmentationItIsAClearError) {
    set_color_segmentation(nullptr);
    EXPECT_THROW(apply_painted_color_segmentation(*object, print), RuntimeError);
    set_color_segmentation([](const PrintObject& o, const std::function<void()>& cancel) {
        cancel();
        return ColorSegmentsByLayer(o.layers().size(), paint({}, strip(0, 5 * mm)));
    });
    apply_painted_color_segmentation(*object, print);
    EXPECT_NEAR(net_area_of(slices_of(1, 1)), 50. * mm * mm, 0.01 * mm * mm);
    print.cancel();
    EXPECT_THROW(apply_painted_color_segmentation(*object, print), CanceledException);
    set_color_segmentation(nullptr);
}

} // namespace
} // namespace Plyvex
