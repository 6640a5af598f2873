#pragma once

// The areas of each object layer that hang over the layer below and need
// support, for the classic generator: per-layer detection with sharp tails
// (islands that start in mid-air) and cantilevers recorded in the layer,
// sharp tails followed upwards, and small isolated overhangs dropped.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace Plyvex {

class Layer;
class PrintConfig;
class PrintObject;
class PrintObjectConfig;

// Support enforcers and blockers per object layer (either list empty as a
// whole when the object has none of that kind), and the plate area the
// object covers per layer (empty as a whole unless support stands on the
// plate only).
struct SupportMasks {
    std::vector<Polygons> enforcer_masks;
    std::vector<Polygons> blocker_masks;
    const std::vector<Polygons>* buildplate_covered = nullptr;

    bool has_buildplate_covered() const {
        return buildplate_covered != nullptr && !buildplate_covered->empty();
    }
};

// How far an overhang reaches out: the largest distance (scaled) from a
// contour point of `overhang` to the nearest vertex of `resting`, the part of
// it resting on the grown lower layer; 0 when nothing rests.
double overhang_reach(const ExPolygon& overhang, const Polygons& resting);

// The overhangs of object layer `index` given the contours and holes of the
// islands of the layer below (empty for layer 0, which has overhangs only
// under a raft); also records the layer's sharp tails, their heights and
// its cantilevers. Writes only `layer`; safe to run for several layers at once.
ExPolygons detect_layer_overhangs(Layer& layer, size_t index, const Polygons& lower_polygons,
                                  const PrintConfig& print_config,
                                  const PrintObjectConfig& object_config,
                                  const SupportMasks& masks);

// Follows the sharp tails upwards from `first_layer` (bottom to top, reading
// what it added to the layer below): an island continuing a tail that is at
// most 16 mm high adds its unsupported part to `overhangs`. `line_width` is
// the object's line width, scaled. Stops quietly when the print is canceled.
void propagate_sharp_tails(PrintObject& object, size_t first_layer, double line_width,
                           std::vector<ExPolygons>& overhangs);

// Overhangs of consecutive layers that touch, grown by `grow_offset`
// (scaled), in one group.
struct OverhangGroup {
    std::map<int32_t, std::vector<ExPolygon*>> overhangs_by_layer;
    // The members as grown, one piece each, kept apart while the group is
    // filled: a union per member would redo the whole group every time.
    ExPolygons pieces;
    std::vector<BoundingBox> piece_boxes;
    // The union of the pieces, made by `merge()` once the grouping is done.
    ExPolygons merged_area;
    int32_t min_layer = 10000000;
    int32_t max_layer = 0;
    double grow_offset = 0;
    bool is_cantilever = false;
    bool is_sharp_tail = false;
    bool is_small = false;

    // `grown` is the overhang grown by `grow_offset`.
    void insert(ExPolygon& overhang, const ExPolygons& grown, int32_t layer);
    // Whether `grown` overlaps any piece so far.
    bool touches(const ExPolygons& grown) const;
    void merge();
};

// The first group of a neighbouring layer whose area the grown overhang
// touches receives it; else a new group. `grown` is the overhang
// grown by `grow_offset`. The overhang stays owned by its list, which must
// not be resized while groups exist.
OverhangGroup& add_to_overhang_groups(std::vector<OverhangGroup>& groups, ExPolygon& overhang,
                                      const ExPolygons& grown, int32_t layer, double grow_offset);

// Empties (in place) the overhangs of groups narrower than twice the line
// width (scaled) that are neither sharp tails nor cantilevers.
void remove_small_overhangs(const PrintObject& object, size_t first_layer, double line_width,
                            std::vector<ExPolygons>& overhangs);

} // namespace Plyvex
