#pragma once

// Growth of one layer's influence areas: for every element an ordered list
// of growth steps, tried until one keeps an area for the layer below.

#include "engine/support/organic/BranchGrowthStep.hpp"

#include <vector>

namespace Plyvex {

using GrowthOrder = std::vector<GrowthStep>;

// Appends `step` (or puts it first when at_back is false) unless an equal
// step is already in `order`.
void add_growth_step(GrowthOrder& order, const GrowthStep& step, bool at_back = true);

// How far an element of layer_idx may move down to layer_idx - 1, scaled.
struct GrowthDistances {
    int32_t speed_bonus = 0;
    int32_t slow_bonus = 0;
    int32_t fast_step = 0;
    int32_t slow_step = 0;
    int32_t safe_step = 0;
};
GrowthDistances growth_distances(const TreeCollisionCache& cache,
                                 const OrganicTreeParameters& params, const BranchState& parent,
                                 int32_t layer_idx);

// The steps an element tries, in order; `parent` is its element on
// layer_idx, `elem` its stepped-down state. The error step (moving faster
// than allowed) comes last where it appears.
GrowthOrder growth_order(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                         const BranchElement& parent, const BranchState& elem,
                         const GrowthDistances& d, int32_t layer_idx, bool merge_pass,
                         const TreeCancel& cancel);

// Fills `candidates` (one per element of `upper_elements`, each naming its
// single parent) for layer_idx - 1, in parallel. A parent none of whose
// steps keeps an area is marked growth_failed, loses to_model_gracious and
// its result point; its candidate stays empty. Throws what `cancel` throws.
void grow_candidates_one_layer(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                               std::vector<BranchCandidate>& candidates, int32_t layer_idx,
                               ElementLayer& upper_elements, bool merge_pass,
                               const TreeCancel& cancel);

} // namespace Plyvex
