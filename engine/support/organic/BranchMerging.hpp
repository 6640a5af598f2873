#pragma once

// Merging of influence areas: branches of one layer whose areas overlap are
// joined into one branch carrying both parent lists, greedily, in buckets of
// a spatial order merged inside themselves and then pairwise.

#include "engine/support/organic/BranchGrowthStep.hpp"

#include <vector>

namespace Plyvex {

// Merges the candidates of layer layer_idx - 1 in place; on return the
// vector holds the survivors in their merged order. Parallel over buckets;
// the result does not depend on the thread count. Throws what `cancel`
// throws.
void merge_layer_candidates(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                            int32_t layer_idx, std::vector<BranchCandidate>& candidates,
                            const TreeCancel& cancel);

// Reorders candidates[first..last] (inclusive) by the median splits of a
// balanced tree of their boxes.
void order_by_box_tree(std::vector<BranchCandidate>& candidates, size_t first, size_t last);

// Merges `src` into `dst` when their areas overlap enough and their kinds
// allow; `src` is then left empty.
bool try_merge_candidates(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                          int32_t layer_idx, BranchCandidate& dst, BranchCandidate& src);

// The state of two merged branches at `position` on `layer`.
BranchState merged_branch_state(const OrganicTreeParameters& params, const BranchState& first,
                                const BranchState& second, const Point& position, int32_t layer);

// Whether the two boxes (min, max) overlap once the first is grown by
// `delta`; touching counts.
bool candidate_boxes_overlap(const BranchCandidate& a, int64_t delta, const BranchCandidate& b);

} // namespace Plyvex
