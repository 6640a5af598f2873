#pragma once

// Turns the slices of the separate volumes of an object into the slices of
// its regions, one slice height at a time: modifiers split their parents,
// negative parts cut away material, later parts take their area from earlier
// ones, and the pieces of one region are merged.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/print/ObjectRegionSet.hpp"
#include "engine/print/VolumeSlices.hpp"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace Plyvex {

// (layer index, slice z) of every slice height, ascending.
using SliceHeights = std::vector<std::pair<size_t, float>>;

// Per range of `ranges`, the slices of each of its volume region entries, in
// entry order; entries of one volume may share one record.
using RangeVolumeSlices = std::vector<std::vector<VolumeSlices*>>;

// Whether two volume boxes overlap in X and Y; boxes that only touch do.
bool volume_boxes_overlap_xy(const BoundingBox3f& a, const BoundingBox3f& b);

// Processes the heights [begin, end) in increasing order: for each, reads
// the volume slices of its layer and writes that layer's entry of every
// region (by object region id) in `region_slices` that receives material,
// whose lists must already hold one entry per layer. The volume slices used are moved out. Calls
// `cancel` after each height; it throws to stop. Disjoint height ranges may run concurrently.
void distribute_volume_slices(size_t begin, size_t end, const SliceHeights& heights,
                              const std::vector<RangeRegions>& ranges,
                              RangeVolumeSlices& volume_slices,
                              std::vector<std::vector<ExPolygons>>& region_slices,
                              const std::function<void()>& cancel);

} // namespace Plyvex
