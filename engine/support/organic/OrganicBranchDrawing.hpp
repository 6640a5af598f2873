#pragma once

// The organic branch drawing: the placed elements of the organic tree
// support turned into support areas. Elements are linked downward, their
// centres relaxed against the model, the graph cut into trees and branch
// paths, every path meshed into a tube and sliced, the slices merged per
// layer, and per layer at most one base and one bottom-contact support
// layer emitted for the shared support machinery.

#include "engine/support/layered/SupportGenLayer.hpp"
#include "engine/support/organic/OrganicBranchRecords.hpp"

#include <functional>
#include <vector>

namespace Plyvex {

struct ObjectSlicingParams;
class TreeCollisionCache;
struct OrganicTreeParameters;

// `slicing` gives the layer heights (the object's, or the first of the
// group drawn together). `elements` are only read (the relaxed centres stay the drawing's own).
// `bottom_contacts` and `base_layers` hold one entry per layer index (at
// least one per element layer); the drawing sets the entries of the layers
// it gives support and resizes a shorter list to the layer count.
// `top_contacts` is empty or one entry per layer, read only. The cache is
// reduced to its collision and placeable areas before meshing; no other
// query may run on it meanwhile. The peak size of the caches is logged. Threads: parallel
// over trees and layers; output identical on any thread count. Throws what
// `cancel` throws.
void organic_branches_to_layers(const ObjectSlicingParams& slicing, TreeCollisionCache& cache,
                                const OrganicTreeParameters& params,
                                const OrganicElementLayers& elements,
                                SupportGenLayerPtrs& bottom_contacts,
                                const SupportGenLayerPtrs& top_contacts,
                                SupportGenLayerPtrs& base_layers, SupportGenLayerStorage& storage,
                                const std::function<void()>& cancel);

} // namespace Plyvex
