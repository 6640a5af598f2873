#pragma once

// The overhangs the organic tree support must carry: per object layer, the
// part of its islands the layer below does not hold, widened by the support
// angle, cut by blockers, without self-supporting bridges and extended by
// enforcers; indexed by support layer, raft layers first.

#include "engine/geometry/Polygon.hpp"
#include "engine/support/organic/TreeCollisionCache.hpp"

#include <vector>

namespace Plyvex {

class PrintObject;
struct OrganicTreeParameters;

// One entry per support layer (raft layers, then the object's layers); the
// raft layers and object layer 0 stay empty. Parallel over the layers;
// throws what `cancel` throws.
std::vector<Polygons> detect_tree_overhangs(const OrganicTreeParameters& params,
                                            const PrintObject& object, const TreeCancel& cancel);

} // namespace Plyvex
