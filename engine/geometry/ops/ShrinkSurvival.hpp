#pragma once

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// Whether shrinking the region by `by` (scaled units; miter joins, limit 3)
// leaves anything: `offset_polygons(region, -by)` is not empty. Most regions
// are settled without the offset: a point of the region farther than the
// widest join from every edge keeps its winding under the offset.
bool survives_shrink(const ExPolygon& region, double by);

} // namespace Plyvex
