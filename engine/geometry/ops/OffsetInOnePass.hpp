#pragma once

// Growing many closed paths in one pass: the raw outlines of every path go
// through a single union, where offset_polygons unites each path's outline
// on its own and then unites the results.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/ops/ClipOps.hpp"

namespace Plyvex {

// The region offset_polygons(polygons, delta, join, companion) gives, for
// outlines running counter-clockwise with their clockwise holes inside them
// (as clipping results come): holes shrink as the outlines grow. Holes are
// offset as they run rather than turned round, and the crossings of
// different paths' outlines are taken from the raw outlines, so points may
// differ from offset_polygons' by a unit.
// A shrink (delta <= 0), or a list whose lowest path runs clockwise, takes
// offset_polygons itself. Distances in scaled units; throws
// ClipperLib::clipperException when a run fails.
Polygons grow_polygons_in_one_pass(const Polygons& polygons, float delta, ops::JoinType join,
                                   double companion);

} // namespace Plyvex
