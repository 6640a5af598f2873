#pragma once

// Moving the centres of the organic branches sideways before they are
// meshed: each element is a sphere of its radius; a sphere reaching into
// the model's outline on a nearby layer is pushed away from it, and every
// free sphere is pulled towards its neighbours in the tree. Passes stop once
// no sphere was pushed by more than 0.0001 mm, or after 100.

#include "engine/support/organic/BranchSlicing.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

// The relaxed centres, one per link-down slot (scaled). Obstacles are the
// cached radius-0 collision of each layer holding elements (nothing where
// the cache holds none). Throws what `cancel` throws.
std::vector<Point> relax_branch_centres(const OrganicElementLayers& layers,
                                        const OrganicLinkDown& links,
                                        const TreeCollisionCache& cache,
                                        const OrganicTreeParameters& params,
                                        const OrganicLayerZ& heights, double layer_height_mm,
                                        const std::function<void()>& cancel);

} // namespace Plyvex
