#pragma once

// Islands shrunk by a distance that varies per vertex: each vertex moves inward only as far
// as the clearance to the opposite wall allows, so narrow parts and necks survive and travels
// routed inside the islands can still pass through them. Also the cumulative lengths along
// closed loops that the travel routes walk by.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

// The islands shrunk by up to `d` (scaled units): the first of three trial widths that keeps
// an island one piece with all its holes; after the last, its largest part. An island that
// vanishes or is smaller than 0.01 mm² stays as it was; `d` not above 0 (or not a number)
// leaves every island unchanged.
ExPolygons shrink_islands_variably(const ExPolygons& islands, double d);

// Adds points so that no segment is longer than about `b` and every segment longer than 2a
// gets a point `a` from each of its ends (scaled units).
void resample_polygon(Polygon& polygon, double a, double b);

// n + 1 entries for n points: 0, then the length along the loop up to each point, the last
// the closed length.
std::vector<float> compute_perimeter_positions(const Polygon& polygon);

// Per point of loop `loop_index` of the grid, the clearance to the nearest opposite wall
// along its inward direction, at most `r`; `d` is the shrink distance, which sets how far
// along the same loop a wall counts as opposite. Empty for a loop of fewer than 3 points.
std::vector<float> wall_clearances(const SegmentGrid& grid, const std::vector<float>& positions,
                                   size_t loop_index, const Polygon& loop, double d, double r);

// A cell size for a grid over `box`: `cell` (at least 1), coarser when the grid would
// otherwise hold more than about 4 million cells.
int32_t capped_grid_cell(const BoundingBox& box, double cell);

} // namespace Plyvex
