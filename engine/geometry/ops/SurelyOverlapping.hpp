#pragma once

// Whether a region shares area with a clip, read from what a difference with
// the clip left of it instead of by intersecting the two.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// True only when `region` surely overlaps the clip that
// `clip_diff_expolygons(region, clip)` turned into `left`: what is left falls
// short of the region's area by more than the rounding of the clipper's
// points (under a unit across the outlines of the region and of what is left,
// which hold the outline of the shared part) and the sums of the areas could
// account for, so `clip_intersect(region, clip)` is not empty. False settles
// nothing.
bool surely_overlapping(const ExPolygon& region, const ExPolygons& left);

} // namespace Plyvex
