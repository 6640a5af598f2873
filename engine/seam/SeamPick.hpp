#pragma once

// The seam of each loop after scoring: its best candidate, or for "random" a
// point along the loop's acceptable edges fixed by a hash of the loop.

#include "engine/seam/CandidateComparator.hpp"
#include "engine/seam/SeamRecords.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// For every loop of layers [begin, end): seam_index = its best candidate by
// `comparator` (the earliest of equally good ones), or the random pick for
// "random". The body of a parallel loop over layers.
void pick_seam_point(std::vector<LayerCandidates>& layers, size_t begin, size_t end,
                     SeamPosition mode, const CandidateComparator& comparator);

// The "random" seam of the loop of `layer` whose first candidate is `begin`: among the
// edges starting at candidates no worse than the best (tolerantly, any
// painting counting), the point at a fraction of their summed length fixed by
// a hash of the loop's first position. Sets seam_index, final_position and
// has_final_position. Needs no generator, so it is the same on every run and
// thread.
void pick_random_point(LayerCandidates& layer, size_t begin);

} // namespace Plyvex
