#pragma once

// The per-tree task of the organic branch drawing: every branch path of a
// tree meshed into a tube, sliced at the mid-heights of its layers, cleared
// of the model, given bottom contacts where its root stands on the model,
// dropped further down where its root does not stand well, and merged into
// the tree's per-layer slices.

#include "engine/support/organic/BranchTubeMesh.hpp"
#include "engine/support/organic/OrganicBranchRecords.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

// What the slicing of every tree reads: the placed elements, their links
// and relaxed centres (one per link-down slot), the cache, the parameters
// and the layer heights.
struct OrganicBranchInputs {
    const OrganicElementLayers& layers;
    const OrganicLinkDown& links;
    const std::vector<Point>& centres;
    const TreeCollisionCache& cache;
    const OrganicTreeParameters& params;
    const OrganicLayerZ& heights;
};

// The tube stations of a path: relaxed centres at their layers' print z
// and the elements' radii, in millimetres.
std::vector<TubeStation> organic_path_stations(const OrganicBranchInputs& in,
                                               const TreeBranchPath& branch);

// Fills the tree's slices and first_layer; throws what `cancel` throws.
void slice_tree_branches(const OrganicBranchInputs& in, OrganicTree& tree,
                         const std::function<void()>& cancel);

} // namespace Plyvex
