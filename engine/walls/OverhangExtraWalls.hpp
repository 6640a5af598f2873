#pragma once

// Extra passes of overhang wall over the part of an island's infill area
// that hangs beyond the layer below and cannot be bridged: they start where
// the area is anchored and grow outward into the air.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/print/LineAabbIndex.hpp"
#include "engine/slicing/ExtrusionPath.hpp"
#include "engine/slicing/Flow.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct ExtraWalls {
    // One list per unsupported piece examined (empty when it was bridgeable).
    std::vector<ExtrusionPaths> path_lists;
    // What the paths cover, to be taken out of the fill surfaces.
    Polygons covered;
};

ExtraWalls extra_walls_over_overhangs(const ExPolygons& infill, const Polygons& lower_outline,
                                      int32_t wall_count, const Flow& flow, double mm3_per_mm);

// Cost of bridging the overhang along its best direction: the floating edges'
// extent across it; 0 without floating edges.
double overhang_bridging_cost(const Polygons& real_overhang, const Polygons& anchors);

// Chains whose ends are closer than d joined into one.
Polylines join_polyline_ends(Polylines polylines, double d);

// Any point of one path nearer than d to an edge of the other.
bool paths_within_distance(const ExtrusionPath& a, const ExtrusionPath& b, double d);

// Printing order: the first anchored_count paths are anchored; the rest
// follow their neighbours outward. Paths meeting within 2d are merged and
// paths of 3d or less dropped.
ExtrusionPaths order_extra_walls(const ExtrusionPaths& paths, size_t anchored_count, double d);

} // namespace Plyvex
