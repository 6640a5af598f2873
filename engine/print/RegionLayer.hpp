#pragma once

// The part of one layer that belongs to one print region: the region's typed
// slices there and what the object steps derive from them (walls, the areas
// left for infill with their types, infill).

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/Flow.hpp"
#include "engine/slicing/LineRole.hpp"
#include "engine/slicing/SurfaceSet.hpp"

namespace Plyvex {

class Layer;
class PrintRegion;

class RegionLayer {
public:
    SurfaceSet slices;
    // Untyped copy of the slices that the layer saves and restores.
    ExPolygons raw_slices;
    // Gap fill made by the wall generator.
    ExtrusionEntityCollection thin_fills;
    // The infill area, plain and typed.
    ExPolygons fill_expolygons;
    SurfaceSet fill_surfaces;
    // The infill area without the infill/wall overlap.
    ExPolygons fill_no_overlap_expolygons;
    Polylines unsupported_bridge_edges;
    ExtrusionEntityCollection perimeters;
    ExtrusionEntityCollection fills;

    RegionLayer(Layer* layer, const PrintRegion* region) : m_layer(layer), m_region(region) {}
    RegionLayer(const RegionLayer&) = delete;
    RegionLayer& operator=(const RegionLayer&) = delete;

    // The owning layer and the region's settings; neither is owned.
    Layer* layer() const { return m_layer; }
    const PrintRegion& region() const { return *m_region; }

    // Grows the top, bottom and bridge fill surfaces into the solid and
    // sparse infill around them, gives bridges their direction, turns small
    // sparse islands solid, and rebuilds fill_surfaces as internal solid,
    // internal, bridge, bottom and top surfaces, in that order.
    void classify_external_surfaces();

    // The region's flow at this layer's height (or the given one, mm); first
    // layer flows on layer 0.
    Flow flow(FlowRole role) const;
    Flow flow(FlowRole role, double layer_height) const;
    // A thick bridge is a round strand of the nozzle scaled by the square
    // root of the bridge flow; otherwise the normal flow scaled to the bridge
    // flow's cross-section.
    Flow flow_for_bridge(FlowRole role, bool thick) const;
    // Square of the solid infill spacing, scaled units.
    double small_area_threshold() const;

    // Clears the walls and gap fill and lets the wall generator wall `slices`
    // (this region's or a merged group's), filling the two outputs.
    void make_perimeters(const SurfaceSet& slices, SurfaceSet& fill_surfaces,
                         ExPolygons& fill_no_overlap);
    // Fill types the shell and density settings overrule: no top shells make
    // tops sparse, no bottom shells make bottoms sparse, full density makes
    // sparse areas solid.
    void adjust_fill_surface_types();
    // The fill surfaces the typed slices give: each clipped by the infill
    // area, type by type. Slices without one of the eight types are left out.
    Surfaces slices_clipped_by_type() const;
    // Simplifies every path inside the collection, recursively; throws
    // InvalidArgument on an entity of no known kind.
    void simplify_entity_collection(ExtrusionEntityCollection& collection) const;
    void simplify_path_chain(ExtrusionMultiPath& chain) const;
    void simplify_path_chain(ExtrusionLoop& loop) const;
    void simplify_path(ExtrusionPath& path) const;

private:
    Layer* m_layer;
    const PrintRegion* m_region;
};

using RegionLayerPtrs = std::vector<RegionLayer*>;

} // namespace Plyvex
