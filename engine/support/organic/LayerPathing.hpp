#pragma once

// Layer pathing of influence areas: from the top support layer down, every
// element is grown to the layer below, overlapping branches are merged and
// the survivors appended below with parents pointing back up.

#include "engine/support/organic/BranchElement.hpp"

namespace Plyvex {

// Extends `layers` down to layer 0 from the tips placed in it. Elements
// already on a layer keep their positions; grown ones are appended after
// them. Throws what `cancel` throws, leaving what was appended so far.
void grow_influence_areas(const TreeCollisionCache& cache, const OrganicTreeParameters& params,
                          BranchLayers& layers, const TreeCancel& cancel);

} // namespace Plyvex
