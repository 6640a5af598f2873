/*
 * Merges the infill of consecutive layers into one thick surface on the top layer of each group.
 * For each region that asks for it, group_counts marks the last layer of a group with the group's
 * size, and combine_group then rewrites the fill surfaces of the layers counted back from there. A
 * layer belongs to at most one group, so the groups do not affect each other.
 */
#include "engine/print/PrintObject.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/ObjectPassInputs.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Plyvex {

namespace {

// Per layer: how many layers end there as one group (0 or 1: none).
std::vector<uint32_t> group_counts(const LayerPtrs& layers, double max_height, const Print& print) {
    std::vector<uint32_t> count(layers.size(), 0);
    double current = 0;
    uint32_t n = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        print.raise_if_canceled();
        const Layer& layer = *layers[i];
        if (layer.layer_id == 0)
            continue;
        // The layer that would pass the limit closes the group on the layer before it and starts
        // the next one. With a 0.4 nozzle and 0.1 layers the sum reaches 0.4, still under 0.4001,
        // so the fifth layer closes a group of four; the tolerance absorbs rounding.
        if (current + layer.height >= max_height + 1e-4) {
            if (i > 0)
                count[i - 1] = n;
            current = 0;
            n = 0;
        }
        current += layer.height;
        ++n;
    }
    if (!layers.empty())
        count.back() = n;
    return count;
}

bool lines_need_wide_clearance(InfillPattern pattern) {
    return pattern == ipZigZag || pattern == ipGrid || pattern == ipLine ||
           pattern == ipHoneycomb || pattern == ipMonotonic;
}

void combine_group(const LayerPtrs& layers, size_t region, size_t top, uint32_t k, SurfaceType kind,
                   InfillPattern pattern) {
    std::vector<RegionLayer*> members;
    for (size_t i = top + 1 - k; i <= top; ++i)
        members.push_back(layers[i]->layer_regions[region]);

    ExPolygons common;
    for (const Surface* s : members.front()->fill_surfaces.select_by_type(kind))
        common.push_back(s->expolygon);
    for (size_t m = 1; m < members.size() && !common.empty(); ++m)
        common = clip_intersect_expolygons(members[m]->fill_surfaces.select_by_type(kind), common);
    // Pieces at or below the lowest member's small area threshold are not combined; they stay
    // ordinary infill on every layer.
    const double threshold = members.front()->small_area_threshold();
    if (!common.empty() && threshold > 0)
        std::erase_if(common,
                      [threshold](const ExPolygon& e) { return e.net_area() <= threshold; });
    if (common.empty())
        return;

    const RegionLayer& top_member = *members.back();
    const float wall = float(scaled_flow_length(top_member.flow(FlowRole::InnerWall).width()));
    const float solid =
        float(scaled_flow_length(top_member.flow(FlowRole::InternalSolidInfill).width()));
    // Distance kept between the thick surface and the infill left around it. With a 0.45 inner
    // wall and 0.4 solid infill width it is 0.825 for the patterns listed above and 0.425 for
    // others.
    const float clearance =
        0.5f * wall + (lines_need_wide_clearance(pattern) ? 1.5f : 0.5f) * solid;
    Polygons grown;
    for (const ExPolygon& e : common) {
        Polygons piece = offset_polygons(e, clearance);
        grown.insert(grown.end(), std::make_move_iterator(piece.begin()),
                     std::make_move_iterator(piece.end()));
    }
    double thickness = 0;
    for (const RegionLayer* m : members)
        thickness += m->layer()->height;

    for (RegionLayer* m : members) {
        const Polygons internal =
            surface_pointers_to_polygons(m->fill_surfaces.select_by_type(kind));
        m->fill_surfaces.remove_type(kind);
        Surfaces& out = m->fill_surfaces.surfaces;
        // Every member keeps its infill outside the grown area. Inside it, the top member gets the
        // ungrown common area with the summed height of the group, and the lower ones get a void,
        // so the same infill is not printed twice. `internal` has to be read before remove_type
        // empties it.
        surfaces_append_moved(out, clip_diff_expolygons(internal, grown), kind);
        if (m == &top_member) {
            for (const ExPolygon& e : common) {
                Surface& s = out.emplace_back(kind, e);
                s.thickness = thickness;
                s.thickness_layers = uint16_t(k);
            }
        } else {
            surfaces_append_moved(out, clip_intersect_expolygons(internal, grown),
                                  SurfaceType::InternalVoid);
        }
    }
}

} // namespace

void PrintObject::apply_infill_combination() {
    PrintObject& object = *this;
    const Print& print = owning_print_of(object);
    const LayerPtrs& layers = object.layers();
    const ConfigOptionFloats& nozzles = print.config().nozzle_diameter;
    for (size_t r = 0; r < printing_region_count(object); ++r) {
        const PrintRegionConfig& config = printing_region(object, r).config();
        if (!config.infill_combination.value || config.sparse_infill_density.value == 0)
            continue;
        // At 100 % density the InternalSolid surfaces are combined and the solid pattern sets the
        // clearance; below that, the Internal ones with the sparse pattern.
        const bool solid = std::abs(config.sparse_infill_density.value - 100) < 1e-4;
        const SurfaceType kind = solid ? SurfaceType::InternalSolid : SurfaceType::Internal;
        const InfillPattern pattern =
            solid ? config.internal_solid_infill_pattern.value : config.sparse_infill_pattern.value;
        // Filament numbers start at 1, nozzle indices at 0. The smaller nozzle is the limit, so
        // neither filament gets a surface thicker than its nozzle is wide.
        const double max_height =
            std::min(nozzles.get_at(size_t(config.sparse_infill_filament.value - 1)),
                     nozzles.get_at(size_t(config.solid_infill_filament.value - 1)));
        const std::vector<uint32_t> count = group_counts(layers, max_height, print);
        for (size_t top = 0; top < layers.size(); ++top) {
            print.raise_if_canceled();
            if (count[top] >= 2)
                combine_group(layers, r, top, count[top], kind, pattern);
        }
    }
}

} // namespace Plyvex
