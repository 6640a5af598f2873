/*
 * Builds the object by hand so that a pass over the slices can be tested without running the slice
 * step. Regions come first: make_layers() gives each new layer one region layer per region known
 * at that moment, so a region added later has no place in them. Areas are then put in with
 * set_slices() and read back with slices_of(), both addressing a layer and a region by plain index
 * with no bounds check.
 */
#pragma once
// A print with one object holding a stack of 0.2 mm layers, each with region
// layers of regions made on demand: the ground for the per-layer slice passes.

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Plyvex::test {

using testing_support::mm;

// The areas are summed one by one, so polygons that overlap count twice.
inline double net_area_of(const ExPolygons& regions) {
    double a = 0;
    for (const ExPolygon& r : regions)
        a += r.net_area();
    return a;
}

struct ObjectStack : ::testing::Test {
    Print print;
    PrintObject* object = new PrintObject(&print);
    // Each region has its own allocation, so the pointers handed to layers stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<PrintRegion>> regions;

    ObjectStack() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        object->config().layer_height.value = 0.2;
        object->config().slice_closing_radius.value = 0.049;
        object->config().elefant_foot_compensation_layers.value = 1;
    }

    // Static, because the default argument of add_region() cannot call a member that needs an
    // object.
    static PrintRegionConfig region_config() {
        PrintRegionConfig c;
        c.wall_filament.value = 1;
        c.sparse_infill_filament.value = 1;
        c.solid_infill_filament.value = 1;
        c.wall_loops.value = 2;
        c.sparse_infill_density.value = 15;
        c.outer_wall_line_width = ConfigOptionFloatOrPercent(0.42, false);
        c.inner_wall_line_width = ConfigOptionFloatOrPercent(0.45, false);
        return c;
    }
    const PrintRegion* add_region(const PrintRegionConfig& config = region_config()) {
        regions.push_back(std::make_unique<PrintRegion>(config, 0));
        // The id is the region's index, the same index that slices() takes.
        regions.back()->set_object_region_id(int32_t(regions.size() - 1));
        return regions.back().get();
    }
    // `count` linked layers of `height` mm, each with a region layer per region.
    void make_layers(size_t count, double height = 0.2) {
        for (size_t i = 0; i < count; ++i) {
            // Layer 2 at 0.2 mm has its top at 0.6 and is cut at its middle, 0.5.
            auto* layer = new Layer(i, object, height, height * double(i + 1),
                                    height * double(i) + height / 2);
            if (i > 0) {
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            for (const auto& region : regions)
                layer->add_region(region.get());
            object->layers().push_back(layer);
        }
    }
    Layer& layer(size_t i) { return *object->layers()[i]; }
    Surfaces& slices(size_t layer_index, size_t region) {
        return layer(layer_index).layer_regions[region]->slices.surfaces;
    }
    void set_slices(size_t layer_index, size_t region, const ExPolygons& areas) {
        // surfaces_append() adds to the list, so the old surfaces have to go first.
        slices(layer_index, region).clear();
        surfaces_append(slices(layer_index, region), areas, SurfaceType::Internal);
    }
    ExPolygons slices_of(size_t layer_index, size_t region) {
        return layer(layer_index).layer_regions[region]->slices.to_expolygons();
    }
};

} // namespace Plyvex::test
