#pragma once

// Support extrusions cut where a lower support layer of another kind lies
// underneath them within the same support height: each piece gets the height
// really left above that layer, and the pieces are stitched back into
// continuous paths.

#include "engine/slicing/ExtrusionEntity.hpp"
#include "engine/support/layered/SupportGenLayer.hpp"

namespace Plyvex {

// Rewrites `extrusions` (the extrusions of `layer`'s slot) by the layers of
// `overlapping` (sorted by print_z). A list holding anything but plain paths
// (keep-order collections, multi-paths) is left as it is. Throws the flow
// errors for a piece height that gives no flow.
void split_extrusions_by_overlaps(ExtrusionEntitiesPtr& extrusions, const SupportGenLayer& layer,
                                  const SupportGenLayerPtrs& overlapping);

} // namespace Plyvex
