#pragma once

// One layer of a print object: its heights, its islands (the union of
// everything printed in it), overhang data and one region layer per print
// region present in the object. The object owns its layers; a layer owns its
// region layers.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/print/CurledLine.hpp"
#include "engine/print/RegionLayer.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

class PrintObject;
class PrintRegion;
namespace FillAdaptive {
struct AdaptiveOctree;
} // namespace FillAdaptive
namespace FillLightning {
class TreeBuilder;
} // namespace FillLightning

class Layer {
public:
    // Neighbours in the object's stack; null at the ends.
    Layer* upper_layer = nullptr;
    Layer* lower_layer = nullptr;
    // Millimetres: where the object was cut, the top of the layer, its thickness.
    double slice_z;
    double print_z;
    double height;
    // Islands found by the support generators to start in mid-air (sharp
    // tails), and overhangs reaching far from what carries them.
    ExPolygons sharp_tails;
    ExPolygons cantilevers;
    // The height (mm) of each sharp tail up to this layer, index-aligned
    // with sharp_tails.
    std::vector<double> sharp_tail_heights;
    // The islands, in chained order, and one box per island.
    ExPolygons sliced_polygons;
    std::vector<BoundingBox> sliced_bboxes;
    ExPolygons overhang_polygons;
    BoundingBox overhang_bbox;
    // Outer wall pieces expected to curl up, from the curled-extrusion estimate.
    std::vector<CurledLine> curled_lines;
    // 0 for the object's first layer.
    size_t layer_id;
    // The owner; not owned.
    PrintObject* object;
    // One per print region present, in creation order; owned.
    RegionLayerPtrs layer_regions;

    Layer(size_t id, PrintObject* object, double height, double print_z, double slice_z)
        : slice_z(slice_z), print_z(print_z), height(height), layer_id(id), object(object) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    virtual ~Layer();

    // Some region layer has walls or infill.
    virtual bool has_extrusions() const;

    // A new empty region layer of the region, appended and returned.
    RegionLayer* add_region(const PrintRegion* region);
    // raw_slices of every region layer become copies of its slice areas.
    void keep_raw_region_slices();
    // The slices of every region layer become its raw slices, all Internal.
    void restore_raw_region_slices();
    // Every region layer's slices are empty.
    bool has_no_slices() const;
    // The islands from the region slices (merged when several), in chained order.
    void build_islands();
    // Union of the slices of the regions that print something, each grown
    // by offset (scaled); an offset of 0 merges touching slices exactly.
    ExPolygons union_of_region_slices(float offset) const;
    // Walls of every region layer, regions with equal wall settings walled
    // together; progress on standard output.
    void build_perimeters();

    // Infill of every region from its fill surfaces, regions with equal fill
    // settings filled together, then the thin fills; defined by the infill
    // area (engine/fill), which the print's own code reaches only through
    // the object step stages (engine/print/ObjectStepStages.hpp), so the
    // print links without it (scripts/check-link-layers.sh). The octrees and the lightning
    // generator are the object's, the offset its centring offset; any may be null when no region
    // uses them.
    void build_fills(FillAdaptive::AdaptiveOctree* adaptive_octree,
                     FillAdaptive::AdaptiveOctree* support_octree, const Point& center_offset,
                     const FillLightning::TreeBuilder* lightning_generator);
    // The bare centre lines of the layer's sparse infill (engine/fill, as above).
    Polylines sparse_fill_polylines(FillAdaptive::AdaptiveOctree* adaptive_octree,
                                    FillAdaptive::AdaptiveOctree* support_octree,
                                    const FillLightning::TreeBuilder* lightning_generator,
                                    const Point& center_offset) const;
    // Ironing passes over the finished surfaces (engine/fill, as above), appended to the fills of
    // the first region of each group of regions with equal ironing settings.
    void generate_ironing();
};

// Box of all slice surfaces of the region layers; undefined for none.
BoundingBox region_layers_bounding_box(const RegionLayerPtrs& region_layers);

} // namespace Plyvex
