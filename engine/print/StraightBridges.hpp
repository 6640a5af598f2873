#pragma once

// Straight wall pieces that bridge a gap of the layer below: the unsupported
// walls of a region layer that run straight and, lengthened at both ends,
// rest on islands of the lower layer. Overhang detection takes the areas
// under them out of what needs support.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

namespace Plyvex {

class Layer;
class RegionLayer;

// The region's walls outside `supported_zone` that are straight, each
// lengthened by `extension` (scaled) at both ends and kept only when both
// new ends lie on an island of `lower_layer` (border counting as inside).
Polylines straight_wall_bridges(const Layer& lower_layer, const RegionLayer& region,
                                const Polygons& supported_zone, float extension);

// The larger of the width and the spacing of the region's inner-wall bridge
// flow, each truncated to whole scaled units.
float bridge_line_width_units(const RegionLayer& region, bool thick_bridges);

} // namespace Plyvex
