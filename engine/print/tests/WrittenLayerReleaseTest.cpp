#include "engine/print/WrittenLayerRelease.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using testing_support::mm;

// Areas and extrusions in every member the export reads.
void written_release_fill(Layer& layer) {
    const ExPolygon square = test::square_at(0, 0, 10 * mm);
    layer.sliced_polygons = {square};
    layer.sliced_bboxes = {BoundingBox(square.contour.points)};
    layer.overhang_polygons = {square};
    layer.sharp_tails = {square};
    layer.sharp_tail_heights = {1.0};
    layer.cantilevers = {square};
    RegionLayer& region = *layer.add_region(nullptr);
    surfaces_append(region.slices.surfaces, {square}, SurfaceType::Internal);
    surfaces_append(region.fill_surfaces.surfaces, {square}, SurfaceType::Top);
    region.raw_slices = {square};
    region.fill_expolygons = {square};
    region.fill_no_overlap_expolygons = {square};
    region.perimeters.entities.push_back(new ExtrusionPath(ExtrusionRole::OuterWall));
    region.fills.entities.push_back(new ExtrusionPath(ExtrusionRole::SparseInfill));
    region.thin_fills.entities.push_back(new ExtrusionPath(ExtrusionRole::GapInfill));
}

void written_release_expect_empty(const Layer& layer) {
    EXPECT_TRUE(layer.sliced_polygons.empty());
    EXPECT_TRUE(layer.sliced_bboxes.empty());
    EXPECT_TRUE(layer.overhang_polygons.empty());
    EXPECT_TRUE(layer.sharp_tails.empty());
    EXPECT_TRUE(layer.sharp_tail_heights.empty());
    EXPECT_TRUE(layer.cantilevers.empty());
    ASSERT_EQ(layer.layer_regions.size(), 1u);
    const RegionLayer& region = *layer.layer_regions.front();
    EXPECT_TRUE(region.slices.surfaces.empty());
    EXPECT_TRUE(region.fill_surfaces.surfaces.empty());
    EXPECT_TRUE(region.raw_slices.empty());
    EXPECT_TRUE(region.fill_expolygons.empty());
    EXPECT_TRUE(region.fill_no_overlap_expolygons.empty());
    EXPECT_TRUE(region.perimeters.entities.empty());
    EXPECT_TRUE(region.fills.entities.empty());
    EXPECT_TRUE(region.thin_fills.entities.empty());
    EXPECT_FALSE(layer.has_extrusions());
    // Storage given back, not only emptied.
    EXPECT_EQ(layer.sliced_polygons.capacity(), 0u);
    EXPECT_EQ(region.perimeters.entities.capacity(), 0u);
}

// The areas and extrusions go (the extrusions deleted: the sanitizer build sees a leak or a
// double free); heights, id, links and the region layers stay.
TEST(WrittenLayerRelease, EmptiesAreasAndExtrusionsAndKeepsTheStack) {
    Layer below(0, nullptr, 0.2, 0.2, 0.1);
    Layer layer(1, nullptr, 0.2, 0.4, 0.3);
    layer.lower_layer = &below;
    below.upper_layer = &layer;
    written_release_fill(layer);
    ASSERT_TRUE(layer.has_extrusions());

    release_written_layer(layer);
    written_release_expect_empty(layer);
    EXPECT_EQ(layer.layer_id, 1u);
    EXPECT_DOUBLE_EQ(layer.print_z, 0.4);
    EXPECT_DOUBLE_EQ(layer.height, 0.2);
    EXPECT_DOUBLE_EQ(layer.slice_z, 0.3);
    EXPECT_EQ(layer.lower_layer, &below);
    EXPECT_EQ(below.upper_layer, &layer);

    // A second release finds nothing to free.
    release_written_layer(layer);
    written_release_expect_empty(layer);
}

TEST(WrittenLayerRelease, EmptiesTheSupportAreasAndFills) {
    SupportLayer layer(3, 7, nullptr, 0.2, 0.8, 0.7);
    written_release_fill(layer);
    const ExPolygon square = test::square_at(0, 0, 5 * mm);
    layer.support_islands = {square};
    layer.base_areas = {square};
    layer.roof_areas = {square};
    layer.first_roof_areas = {square};
    layer.floor_areas = {square};
    layer.roof_gap_areas = {square};
    layer.overhang_areas = {square};
    layer.overhang_types = {SupportLayer::Detected};
    layer.area_groups.push_back({&layer.base_areas.front(), AreaGroup::Base, 0, false});
    layer.support_fills.entities.push_back(new ExtrusionPath(ExtrusionRole::Support));

    release_written_layer(layer);
    written_release_expect_empty(layer);
    for (const ExPolygons* areas :
         {&layer.support_islands, &layer.base_areas, &layer.roof_areas, &layer.first_roof_areas,
          &layer.floor_areas, &layer.roof_gap_areas, &layer.overhang_areas})
        EXPECT_TRUE(areas->empty());
    EXPECT_TRUE(layer.overhang_types.empty());
    EXPECT_TRUE(layer.area_groups.empty());
    EXPECT_TRUE(layer.support_fills.entities.empty());
    EXPECT_EQ(layer.interface_id, 7u);
}

// Once a layer is filled, the two infill areas its fills came from go; every infill surface
// stays, whatever its type (ironing and support read them later).
TEST(WrittenLayerRelease, FilledLayerDropsItsInfillAreasOnly) {
    Layer layer(1, nullptr, 0.2, 0.4, 0.3);
    written_release_fill(layer);
    RegionLayer& region = *layer.layer_regions.front();
    surfaces_append(region.fill_surfaces.surfaces, {test::square_at(0, 20 * mm, 4 * mm)},
                    SurfaceType::BottomBridge);

    release_fill_inputs(layer);
    EXPECT_TRUE(region.fill_expolygons.empty());
    EXPECT_TRUE(region.fill_no_overlap_expolygons.empty());
    EXPECT_EQ(region.fill_expolygons.capacity(), 0u);
    EXPECT_EQ(region.fill_no_overlap_expolygons.capacity(), 0u);
    ASSERT_EQ(region.fill_surfaces.surfaces.size(), 2u);
    EXPECT_EQ(region.fill_surfaces.surfaces[1].surface_type, SurfaceType::BottomBridge);
    EXPECT_EQ(region.slices.surfaces.size(), 1u);
    EXPECT_EQ(region.raw_slices.size(), 1u);
    EXPECT_EQ(region.thin_fills.entities.size(), 1u);
    EXPECT_EQ(layer.sharp_tails.size(), 1u);
    EXPECT_TRUE(layer.has_extrusions());
}

// Before the seams are placed, an export that runs once drops what only the object's steps
// read; what the export reads stays, the top infill areas (travels keep off them) among them.
TEST(WrittenLayerRelease, StepOnlyDataGoesAndWhatTheExportReadsStays) {
    Layer layer(1, nullptr, 0.2, 0.4, 0.3);
    written_release_fill(layer);
    RegionLayer& region = *layer.layer_regions.front();
    const ExPolygon top_a = test::square_at(20 * mm, 0, 2 * mm);
    const ExPolygon top_b = test::square_at(40 * mm, 0, 3 * mm);
    surfaces_append(region.fill_surfaces.surfaces, {test::square_at(0, 20 * mm, 4 * mm)},
                    SurfaceType::Internal);
    surfaces_append(region.fill_surfaces.surfaces, {top_a}, SurfaceType::Top);
    surfaces_append(region.fill_surfaces.surfaces, {test::square_at(0, 40 * mm, 5 * mm)},
                    SurfaceType::InternalSolid);
    surfaces_append(region.fill_surfaces.surfaces, {top_b}, SurfaceType::Top);
    region.unsupported_bridge_edges = {Polyline({Point(0, 0), Point(mm, 0)})};

    release_step_only_data(layer);
    EXPECT_TRUE(layer.sharp_tails.empty());
    EXPECT_TRUE(layer.sharp_tail_heights.empty());
    EXPECT_TRUE(layer.cantilevers.empty());
    EXPECT_TRUE(region.fill_expolygons.empty());
    EXPECT_TRUE(region.fill_no_overlap_expolygons.empty());
    EXPECT_TRUE(region.unsupported_bridge_edges.empty());
    EXPECT_EQ(region.fill_expolygons.capacity(), 0u);
    // The thin fills deleted (the sanitizer build sees a leak or a double free).
    EXPECT_TRUE(region.thin_fills.entities.empty());
    // The tops stay, in their order.
    const Surfaces& kept = region.fill_surfaces.surfaces;
    ASSERT_EQ(kept.size(), 3u);
    for (const Surface& surface : kept)
        EXPECT_EQ(surface.surface_type, SurfaceType::Top);
    EXPECT_EQ(kept[1].expolygon.contour.points, top_a.contour.points);
    EXPECT_EQ(kept[2].expolygon.contour.points, top_b.contour.points);
    EXPECT_EQ(kept.capacity(), 3u);
    EXPECT_EQ(layer.sliced_polygons.size(), 1u);
    EXPECT_EQ(layer.sliced_bboxes.size(), 1u);
    EXPECT_EQ(layer.overhang_polygons.size(), 1u);
    EXPECT_EQ(region.slices.surfaces.size(), 1u);
    EXPECT_EQ(region.raw_slices.size(), 1u);
    EXPECT_EQ(region.perimeters.entities.size(), 1u);
    EXPECT_EQ(region.fills.entities.size(), 1u);

    // What is left goes with the written layer.
    release_written_layer(layer);
    written_release_expect_empty(layer);
}

// Of the typed slices the export reads the internal ones and whether a region has any, the
// support check of a filled layer also whether it has a top surface: the other skins go, a
// region whose slices are all skin keeps its first.
TEST(WrittenLayerRelease, SkinReleasesKeepTheSlicesStillRead) {
    using T = SurfaceType;
    const struct {
        const char* name;
        bool filled; // release_skin_slices, else release_step_only_data
        std::vector<T> before;
        std::vector<T> after;
    } cases[] = {
        {"export: skins around internal parts",
         false,
         {T::Top, T::Internal, T::Bottom, T::Internal},
         {T::Internal, T::Internal}},
        {"export: every internal kind",
         false,
         {T::BottomBridge, T::InternalSolid, T::InternalVoid},
         {T::InternalSolid, T::InternalVoid}},
        {"export: skins only", false, {T::Bottom, T::Top, T::BottomBridge}, {T::Bottom}},
        {"export: no slices", false, {}, {}},
        {"filled: the first top stays",
         true,
         {T::Bottom, T::Top, T::Internal, T::Top},
         {T::Top, T::Internal}},
        {"filled: no top", true, {T::Bottom, T::BottomBridge}, {T::Bottom}},
        {"filled: internal only",
         true,
         {T::Internal, T::InternalSolid},
         {T::Internal, T::InternalSolid}},
        {"filled: no slices", true, {}, {}},
    };
    for (const auto& c : cases) {
        Layer layer(1, nullptr, 0.2, 0.4, 0.3);
        RegionLayer& region = *layer.add_region(nullptr);
        for (size_t i = 0; i < c.before.size(); ++i)
            surfaces_append(region.slices.surfaces,
                            {test::square_at(20 * mm * int32_t(i), 0, 2 * mm)}, c.before[i]);
        if (c.filled)
            release_skin_slices(layer);
        else
            release_step_only_data(layer);
        std::vector<T> kept;
        for (const Surface& s : region.slices.surfaces)
            kept.push_back(s.surface_type);
        EXPECT_EQ(kept, c.after) << c.name;
        EXPECT_EQ(region.slices.surfaces.capacity(), c.after.size()) << c.name;
        // The kept surfaces are the ones given, in their order.
        for (size_t k = 1; k < region.slices.surfaces.size(); ++k)
            EXPECT_LT(region.slices.surfaces[k - 1].expolygon.contour.points.front().x,
                      region.slices.surfaces[k].expolygon.contour.points.front().x)
                << c.name;
    }
}

} // namespace
} // namespace Plyvex
