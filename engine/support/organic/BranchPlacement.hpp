#pragma once

// Placement of branch centres: from the build plate upwards every element
// takes the point of the element that carries it, moved as little as needed
// into its own influence area; branches ending on the model get a point
// where they rest, unplaceable ones are removed and purged.

#include "engine/support/organic/BranchElement.hpp"

#include <cstdint>

namespace Plyvex {

// Moves `p` to the nearest outline point of `polygons` (`inward` units
// inside it when not 0) when that is nearer than sqrt(max_d2). Returns the
// index of the polygon whose outline was nearest, -1 when `p` stays.
int move_point_into_polygons(const Polygons& polygons, Point& p, int32_t inward, int64_t max_d2);

// Gives every element a result_point, bottom up; removes build-plate
// branches without a point, to-model branches too short to rest and tips
// nothing carries, then purges removed elements and renumbers parents.
// Single-threaded. Throws what `cancel` throws, leaving `layers` partly
// placed.
void place_branch_points(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                         BranchLayers& layers, const TreeCancel& cancel);

// Drops removed elements by moving the last element of the layer into each
// hole, renumbering the parent indices of the layer below.
void purge_removed_elements(BranchLayers& layers);

} // namespace Plyvex
