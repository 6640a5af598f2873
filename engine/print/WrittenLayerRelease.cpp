#include "engine/print/WrittenLayerRelease.hpp"

#include "engine/print/Layer.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/SurfaceType.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Plyvex {

namespace {

// Moving an empty value in frees the storage; clear() would keep the capacity.
template <class T>
void free_storage(T& value) {
    value = T();
}

void release_region_layer(RegionLayer& region) {
    free_storage(region.slices);
    free_storage(region.raw_slices);
    free_storage(region.thin_fills);
    free_storage(region.fill_expolygons);
    free_storage(region.fill_surfaces);
    free_storage(region.fill_no_overlap_expolygons);
    free_storage(region.unsupported_bridge_edges);
    free_storage(region.perimeters);
    free_storage(region.fills);
}

// Of the typed slices, the internal ones and, when asked, the first top surface, in their order;
// a region with slices but none of these keeps its first. The export tests travels against the
// internal slices and asks of the others only whether a region has slices at all; the top and
// bottom skins are most of the surfaces (thin rings where the outline moves from layer to layer).
void keep_read_slices(Surfaces& slices, bool first_top) {
    if (slices.empty())
        return;
    bool top_wanted = first_top;
    const auto kept = [&top_wanted](const Surface& s) {
        if (int32_t(s.surface_type) >= int32_t(SurfaceType::Internal))
            return true;
        if (!top_wanted || s.surface_type != SurfaceType::Top)
            return false;
        top_wanted = false;
        return true;
    };
    Surfaces read;
    read.reserve(size_t(std::count_if(slices.begin(), slices.end(), kept)));
    top_wanted = first_top;
    for (Surface& s : slices)
        if (kept(s))
            read.push_back(std::move(s));
    if (read.empty())
        read.push_back(std::move(slices.front()));
    slices = std::move(read);
}

} // namespace

void release_wall_restart_slices(Layer& layer) {
    for (RegionLayer* region : layer.layer_regions)
        if (region)
            free_storage(region->raw_slices);
}

void release_fill_inputs(Layer& layer) {
    for (RegionLayer* region : layer.layer_regions)
        if (region) {
            free_storage(region->fill_expolygons);
            free_storage(region->fill_no_overlap_expolygons);
        }
}

void release_skin_slices(Layer& layer) {
    for (RegionLayer* region : layer.layer_regions)
        if (region)
            keep_read_slices(region->slices.surfaces, true);
}

void release_step_only_data(Layer& layer) {
    release_fill_inputs(layer);
    free_storage(layer.sharp_tails);
    free_storage(layer.cantilevers);
    free_storage(layer.sharp_tail_heights);
    for (RegionLayer* region : layer.layer_regions)
        if (region) {
            // Travels keep off the top surfaces: the export reads no other.
            Surfaces& fill = region->fill_surfaces.surfaces;
            std::erase_if(fill,
                          [](const Surface& s) { return s.surface_type != SurfaceType::Top; });
            fill.shrink_to_fit();
            keep_read_slices(region->slices.surfaces, false);
            free_storage(region->thin_fills);
            free_storage(region->unsupported_bridge_edges);
        }
}

void release_written_layer(Layer& layer) {
    free_storage(layer.sharp_tails);
    free_storage(layer.cantilevers);
    free_storage(layer.sharp_tail_heights);
    free_storage(layer.sliced_polygons);
    free_storage(layer.sliced_bboxes);
    free_storage(layer.overhang_polygons);
    free_storage(layer.curled_lines);
    for (RegionLayer* region : layer.layer_regions)
        if (region)
            release_region_layer(*region);
    if (auto* support = dynamic_cast<SupportLayer*>(&layer)) {
        // The groups point into the areas: they go first.
        free_storage(support->area_groups);
        free_storage(support->support_islands);
        free_storage(support->support_fills);
        free_storage(support->overhang_areas);
        free_storage(support->overhang_types);
        free_storage(support->base_areas);
        free_storage(support->roof_areas);
        free_storage(support->first_roof_areas);
        free_storage(support->floor_areas);
        free_storage(support->roof_gap_areas);
    }
}

} // namespace Plyvex
