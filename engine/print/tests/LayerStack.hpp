/*
 * Builds small print objects layer by layer, without slicing a model. A test first adds its
 * regions, then calls build() with the slices of each layer and region, and afterwards reads or
 * changes the layers through the accessors. The regions are kept by the stack while the region
 * layers refer to them, so both have to live equally long. A helper sums surface areas by type, so
 * that results can be compared in mm^2.
 */
#pragma once

// A print object built by hand for the infill-preparation passes: a stack of
// equal layers, each region layer's slices given as Internal surfaces, its
// fill area equal to its slices and the islands the union of the regions.

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Plyvex::test {

using testing_support::mm;

// Corners are given in mm and run counter-clockwise when x0 < x1 and y0 < y1. At 1000000 units per
// mm a 32-bit coordinate ends near 2147 mm, so larger values must not be passed.
inline ExPolygon rect(double x0, double y0, double x1, double y1) {
    const auto s = [](double v) { return int32_t(v * mm); };
    return ExPolygon(Polygon({{s(x0), s(y0)}, {s(x1), s(y0)}, {s(x1), s(y1)}, {s(x0), s(y1)}}));
}

inline PrintRegionConfig stack_region_config() {
    PrintRegionConfig c;
    c.wall_filament.value = 1;
    c.sparse_infill_filament.value = 1;
    c.solid_infill_filament.value = 1;
    c.wall_loops.value = 2;
    c.top_shell_layers.value = 3;
    c.bottom_shell_layers.value = 3;
    c.top_shell_thickness.value = 0;
    c.bottom_shell_thickness.value = 0;
    c.sparse_infill_density.value = 15;
    c.bridge_flow.value = 1;
    // Vertical shell support is off here; a test that needs it has to switch it on in its own
    // copy.
    c.ensure_vertical_shell_thickness.value = evstNone;
    for (ConfigOptionFloatOrPercent* w :
         {&c.outer_wall_line_width, &c.inner_wall_line_width, &c.sparse_infill_line_width,
          &c.internal_solid_infill_line_width, &c.top_surface_line_width})
        *w = ConfigOptionFloatOrPercent(0.45, false);
    return c;
}

struct LayerStack {
    Print print;
    // Initialized from the address of print, so print has to be declared above it. The constructor
    // then registers the object with the print.
    PrintObject* object = new PrintObject(&print);
    std::vector<std::unique_ptr<PrintRegion>> regions;

    LayerStack() {
        print.objects().push_back(object);
        print.config().nozzle_diameter.values = {0.4};
        print.config().spiral_mode.value = false;
        print.config().initial_layer_line_width = ConfigOptionFloatOrPercent(0, false);
        object->config().line_width = ConfigOptionFloatOrPercent(0.42, false);
        object->config().thick_bridges.value = false;
        object->config().interface_shells.value = false;
        object->config().enable_support.value = false;
        object->config().enforce_support_layers.value = 0;
    }

    PrintRegion* add_region(const PrintRegionConfig& config = stack_region_config()) {
        // The index is the count before the insertion, so regions are numbered 0, 1, 2 in call
        // order. The returned pointer stays valid when the vector grows, since the vector holds
        // only owning pointers.
        regions.push_back(std::make_unique<PrintRegion>(config, regions.size()));
        return regions.back().get();
    }

    // One layer per entry, each with one slice list per region (all regions
    // must exist); heights h mm.
    void build(const std::vector<std::vector<ExPolygons>>& slices, double h = 0.2) {
        for (size_t i = 0; i < slices.size(); ++i) {
            // The arguments after the object are height, top and middle of the layer: with h =
            // 0.2, layer 1 is 0.2 mm high, ends at 0.4 and is cut at 0.3.
            auto* layer = new Layer(i, object, h, h * double(i + 1), h * (double(i) + 0.5));
            if (i > 0) {
                // Links go both ways and must be set before the push, while back() is still the
                // layer below.
                layer->lower_layer = object->layers().back();
                object->layers().back()->upper_layer = layer;
            }
            object->layers().push_back(layer);
            ExPolygons all;
            for (size_t r = 0; r < regions.size(); ++r) {
                RegionLayer* lm = layer->add_region(regions[r].get());
                // A layer may list fewer slice lists than there are regions; the rest get an empty
                // list. The reference keeps the temporary alive until the end of the iteration.
                const ExPolygons& s = r < slices[i].size() ? slices[i][r] : ExPolygons();
                surfaces_append(lm->slices.surfaces, s, SurfaceType::Internal);
                lm->fill_expolygons = s;
                all.insert(all.end(), s.begin(), s.end());
            }
            layer->sliced_polygons = clip_union_expolygons(all);
        }
    }

    Layer& layer(size_t i) { return *object->layers()[i]; }
    RegionLayer& region_layer(size_t i, size_t r = 0) { return *layer(i).layer_regions[r]; }
};

// Area of each kind among the surfaces, mm^2.
inline std::map<SurfaceType, double> areas_by_kind(const Surfaces& surfaces) {
    std::map<SurfaceType, double> out;
    // A type that does not occur gets no key, while a first occurrence starts from 0. The
    // conversion to double comes before the multiplication because the square, 1e12, does not fit
    // in 32 bits.
    for (const Surface& s : surfaces)
        out[s.surface_type] += s.expolygon.net_area() / (double(mm) * mm);
    return out;
}

} // namespace Plyvex::test
