#pragma once

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// Whether shrinking the region by `by` (scaled units; miter joins, limit 3)
// leaves anything: `offset_polygons(region, -by)` is not empty. Most regions
// are settled without the offset: a point of the region farther than the
// widest join from every edge keeps its winding under the offset, and a
// region narrower than twice `by` keeps nothing.
bool survives_shrink(const ExPolygon& region, double by);

// True only when shrinking the region by `by` (any join) surely leaves
// nothing: it is narrower than twice that across its box or across its
// longest edge. False settles nothing. The offsets of regions ask it first.
bool shrink_leaves_nothing(const ExPolygon& region, double by);

} // namespace Plyvex
