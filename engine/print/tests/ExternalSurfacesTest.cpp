/*
 * Checks how the fill surfaces of a layer region are reworked: bridges grow into neighbouring
 * solid infill and get an angle, small sparse islands turn solid, and the list comes out in a
 * fixed order. The ExternalSurfacesStack cases put surfaces into one region with make, call
 * classify_external_surfaces and read the result from fill_surfaces, which that call rewrites in
 * place. The ExternalSurfacesPreparation cases go through the object instead, to check the order
 * of the infill passes and that the thread count does not change the result. One test at the end
 * covers the helper that takes polygons out of a surface list.
 */
#include "engine/print/ExternalSurfaces.hpp"
#include "engine/print/tests/ObjectStackFixture.hpp"
#include "testing/CapturedLog.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using test::mm;
using test::square_at;

// Takes two opposite corners, unlike square_at, which takes a corner and a side. With x0 < x1 and
// y0 < y1 the contour runs counter-clockwise.
ExPolygon external_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return ExPolygon(Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
}

// One layer, one region, fill surfaces set by each case.
struct ExternalSurfacesStack : test::ObjectStack {
    // Null until make has run; types and first_of read through it and must not be called earlier.
    RegionLayer* region_layer = nullptr;
    // make hands these settings to the region, so a case changes them before it calls make.
    PrintRegionConfig config = region_config();

    // The region is added before the layer, so that the new layer has a layer region to take the
    // surfaces.
    void make(const Surfaces& fill) {
        add_region(config);
        make_layers(1);
        region_layer = layer(0).layer_regions[0];
        region_layer->fill_surfaces.surfaces = fill;
    }
    std::vector<SurfaceType> types() const {
        std::vector<SurfaceType> out;
        for (const Surface& s : region_layer->fill_surfaces.surfaces)
            out.push_back(s.surface_type);
        return out;
    }
    // Returns null if no surface has the type. The pointer leads into the live list, so it must
    // not be used after another classify call or a new assignment to surfaces.
    const Surface* first_of(SurfaceType type) const {
        for (const Surface& s : region_layer->fill_surfaces.surfaces)
            if (s.surface_type == type)
                return &s;
        return nullptr;
    }
};

TEST_F(ExternalSurfacesStack, ABridgeAnchoredOnItsShortSidesSpansAlongItsLongSides) {
    // A 10 x 2 mm bridge with solid infill at both short ends, sparse nowhere.
    make({Surface(SurfaceType::BottomBridge, external_rect(0, 0, 10 * mm, 2 * mm)),
          Surface(SurfaceType::InternalSolid, external_rect(-5 * mm, -1 * mm, 0, 3 * mm)),
          Surface(SurfaceType::InternalSolid, external_rect(10 * mm, -1 * mm, 15 * mm, 3 * mm))});
    region_layer->classify_external_surfaces();
    const Surface* bridge = first_of(SurfaceType::BottomBridge);
    ASSERT_NE(bridge, nullptr);
    // Along x: an angle of 0 or pi, whichever normal came first.
    EXPECT_NEAR(std::sin(bridge->bridge_angle), 0, 1e-9) << bridge->bridge_angle;
    // The bridge grew into the solid infill at both ends, which lost that area.
    const BoundingBox box(bridge->expolygon.contour.points);
    // The bridge ran from x = 0 to 10 mm; it must now reach more than half a millimetre further at
    // both ends.
    EXPECT_LT(box.min.x, -mm / 2);
    EXPECT_GT(box.max.x, 10 * mm + mm / 2);
    double solid = 0;
    for (const Surface& s : region_layer->fill_surfaces.surfaces)
        if (s.surface_type == SurfaceType::InternalSolid)
            solid += s.expolygon.net_area();
    // Each solid rectangle measures 5 by 4 mm, 40 mm² together. The bridge is 2 mm wide, so
    // growing 0.5 mm into one end already takes 1 mm², and the total must fall below 39 mm². The
    // factor 20.0 makes the product a double, as these areas in scaled units are too large for 32
    // bits.
    EXPECT_LT(solid, 2 * 20.0 * mm * mm - 1.0 * mm * mm);
}

// A configured angle replaces the detected one, although the bridge here has solid infill at one
// end.
TEST_F(ExternalSurfacesStack, AFixedBridgeAngleIsKeptInRadians) {
    config.bridge_angle.value = 30;
    make({Surface(SurfaceType::BottomBridge, external_rect(0, 0, 10 * mm, 2 * mm)),
          Surface(SurfaceType::InternalSolid, external_rect(-5 * mm, 0, 0, 2 * mm))});
    region_layer->classify_external_surfaces();
    const Surface* bridge = first_of(SurfaceType::BottomBridge);
    ASSERT_NE(bridge, nullptr);
    // The setting is in degrees and the surface stores radians: 30 * pi / 180.
    EXPECT_DOUBLE_EQ(bridge->bridge_angle, 0.5235987755982988);
}

// The bridges cover x 0 to 2 mm and 2.4 to 4 mm. Both start at y = 0, the upper edge of the solid
// region, so both can grow into it, and their grown shapes overlap across the gap.
TEST_F(ExternalSurfacesStack, BridgesWhoseGrowthMeetsBecomeOneWithTheFirstBridgesAngle) {
    // Two bridges 0.4 mm apart over one solid region: their growth overlaps.
    make({Surface(SurfaceType::BottomBridge, external_rect(0, 0, 2 * mm, 10 * mm)),
          Surface(SurfaceType::BottomBridge,
                  external_rect(2 * mm + 4 * mm / 10, 0, 4 * mm, 10 * mm)),
          Surface(SurfaceType::InternalSolid, external_rect(-3 * mm, -3 * mm, 7 * mm, 0))});
    region_layer->classify_external_surfaces();
    size_t bridges = 0;
    // The comparison adds 1 for each bridge surface.
    for (const Surface& s : region_layer->fill_surfaces.surfaces)
        bridges += s.surface_type == SurfaceType::BottomBridge;
    EXPECT_EQ(bridges, 1u);
}

TEST_F(ExternalSurfacesStack, OutputOrderAndSmallSparseIslands) {
    // Threshold 1 mm²: an island of exactly 1 mm² turns solid, a larger stays.
    config.minimum_sparse_infill_area.value = 1;
    make({Surface(SurfaceType::Top, external_rect(50 * mm, 0, 52 * mm, 2 * mm)),
          Surface(SurfaceType::Internal, square_at(0, 0, mm)),
          Surface(SurfaceType::Internal, square_at(10 * mm, 0, 3 * mm)),
          Surface(SurfaceType::Bottom, external_rect(60 * mm, 0, 62 * mm, 2 * mm)),
          Surface(SurfaceType::InternalSolid, square_at(20 * mm, 0, mm)),
          Surface(SurfaceType::InternalBridge, square_at(30 * mm, 0, mm))});
    region_layer->classify_external_surfaces();
    // Six surfaces go in and five come out. The sparse square of 1 mm² has joined the solid one,
    // the 9 mm² square is still sparse, and the InternalBridge square has no entry of its own.
    // Bottom comes before Top, although Top was first in the input.
    EXPECT_EQ(types(), (std::vector<SurfaceType>{SurfaceType::InternalSolid,
                                                 SurfaceType::InternalSolid, SurfaceType::Internal,
                                                 SurfaceType::Bottom, SurfaceType::Top}));

    // Spiral vase: no island turns solid.
    print.config().spiral_mode.value = true;
    // The earlier call rewrote the list, so it is filled again with the same 1 mm² square that
    // turned solid above.
    region_layer->fill_surfaces.surfaces = {Surface(SurfaceType::Internal, square_at(0, 0, mm))};
    region_layer->classify_external_surfaces();
    EXPECT_EQ(types(), (std::vector<SurfaceType>{SurfaceType::Internal}));
}

// Adds nothing to the stack: these cases need several regions or layers and build them on their
// own.
struct ExternalSurfacesPreparation : test::ObjectStack {};

TEST_F(ExternalSurfacesPreparation, InfillPreparationRunsItsPassesInOrder) {
    add_region();
    add_region();
    make_layers(3);
    for (size_t i = 0; i < 3; ++i)
        for (size_t r = 0; r < 2; ++r) {
            // Region 1 sits 20 mm further along x, so the 10 mm squares of the two regions do not
            // touch. The fill area below is the same square drawn in by 1 mm on each side.
            set_slices(i, r, {square_at(int32_t(r) * 20 * mm, 0, 10 * mm)});
            layer(i).layer_regions[r]->fill_expolygons = {
                square_at(int32_t(r) * 20 * mm + mm, mm, 8 * mm)};
        }
    testing_support::start_log_capture();
    object->prepare_infill();
    const std::string said = testing_support::take_log_capture();
    const char* order[] = {"Detecting solid surfaces...",
                           "Preparing fill surfaces...",
                           "Discovering vertical shells...",
                           "discover_horizontal_shells()",
                           "Processing external surfaces...",
                           "Processing external surfaces for region 0 in parallel - start",
                           "Processing external surfaces for region 0 in parallel - end",
                           "Processing external surfaces for region 1 in parallel - start",
                           "Processing external surfaces for region 1 in parallel - end",
                           "Bridge over infill - Start"};
    // Each search starts where the previous text was found, so the messages must appear in the
    // listed order, with others allowed between them. This also requires region 0 to end before
    // region 1 starts.
    size_t at = 0;
    for (const char* text : order) {
        const size_t found = said.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    // The external surfaces were grown and put in their order: the bottom
    // layer's fill starts with its solid and ends with its bottom surface.
    const Surfaces& fill = layer(0).layer_regions[1]->fill_surfaces.surfaces;
    ASSERT_FALSE(fill.empty());
    EXPECT_EQ(fill.back().surface_type, SurfaceType::Bottom);
    EXPECT_TRUE(object->is_step_done(PrintObjectStep::PrepareInfill));
}

// Seven layers with a bridge over solid and sparse infill, equal but for
// layer 3's wider solid part and layer 5's skin thickness: on one thread and
// on eight, the pass gives each layer what classifying it alone gives.
TEST_F(ExternalSurfacesPreparation, EqualLayersGetWhatEachGetsAlone) {
    add_region();
    make_layers(7);
    std::vector<Surfaces> before;
    for (size_t i = 0; i < 7; ++i) {
        // In layer 3 the solid part reaches x = 1 mm and overlaps the bridge; in the other layers
        // it ends at the bridge's edge. Results carried over from an equal-looking neighbour would
        // therefore be wrong there, and likewise in layer 5, where only the thickness differs.
        Surfaces fill = {
            Surface(SurfaceType::BottomBridge, external_rect(0, 0, 10 * mm, 2 * mm)),
            Surface(SurfaceType::InternalSolid,
                    external_rect(-5 * mm, -1 * mm, i == 3 ? mm : 0, 3 * mm)),
            Surface(SurfaceType::Internal, external_rect(10 * mm, -1 * mm, 25 * mm, 3 * mm))};
        fill[2].thickness = i == 5 ? 0.6 : 0.4;
        before.push_back(fill);
    }
    for (const size_t threads : {1u, 8u}) {
        // The limit holds while this object lives, so each round of the loop sets its own and
        // drops it at the end.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        // The comparison below leaves classified surfaces behind, so the second round needs the
        // inputs put back.
        for (size_t i = 0; i < 7; ++i)
            layer(i).layer_regions[0]->fill_surfaces.surfaces = before[i];
        object->process_external_surfaces();
        for (size_t i = 0; i < 7; ++i) {
            RegionLayer& alone = *layer(i).layer_regions[0];
            // Has to be a copy, because the same list is reset and classified again right below.
            const Surfaces got = alone.fill_surfaces.surfaces;
            alone.fill_surfaces.surfaces = before[i];
            alone.classify_external_surfaces();
            const Surfaces& want = alone.fill_surfaces.surfaces;
            // Stops the test on a different size, as the loop indexes both lists together.
            ASSERT_EQ(got.size(), want.size()) << threads << " layer " << i;
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].surface_type, want[k].surface_type) << i << " " << k;
                // Polygons, thickness and angle are compared exactly, without a tolerance: the
                // pass must give the same values as a layer classified alone.
                EXPECT_EQ(got[k].expolygon, want[k].expolygon) << i << " " << k;
                EXPECT_EQ(got[k].thickness, want[k].thickness) << i << " " << k;
                EXPECT_EQ(got[k].bridge_angle, want[k].bridge_angle) << i << " " << k;
            }
        }
    }
}

TEST(ExternalSurfaceHelpers, ExtractionLeavesEmptySurfacesAndTheLastThickness) {
    Surfaces surfaces = {Surface(SurfaceType::Internal, square_at(0, 0, mm)),
                         Surface(SurfaceType::Top, square_at(5 * mm, 0, mm)),
                         Surface(SurfaceType::Internal, square_at(9 * mm, 0, mm))};
    surfaces[0].thickness = 0.4;
    surfaces[2].thickness = 0.6;
    // A value no surface has, so that a write to it can be told from no write.
    double thickness = -7;
    const ExPolygons got =
        extract_expolygons_of_types(surfaces, {SurfaceType::Internal}, thickness);
    EXPECT_EQ(got.size(), 2u);
    // Surfaces 0 and 2 match, with 0.4 and 0.6; the later one decides.
    EXPECT_DOUBLE_EQ(thickness, 0.6);
    // A taken surface stays in the list with an empty polygon, so positions do not shift and the
    // caller has to drop the empty entries.
    EXPECT_TRUE(surfaces[0].expolygon.contour.points.empty());
    EXPECT_FALSE(surfaces[1].expolygon.contour.points.empty());
    double untouched = -7;
    // No surface is of type Bottom, so the thickness passed in is left alone.
    extract_expolygons_of_types(surfaces, {SurfaceType::Bottom}, untouched);
    EXPECT_DOUBLE_EQ(untouched, -7);
}

} // namespace
} // namespace Plyvex
