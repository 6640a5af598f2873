#pragma once

// Bridge candidates of a cluster of nearby layers given their direction and
// grown along it to their anchors, layer by layer upwards.

#include "engine/print/BridgeCandidate.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

class PrintObject;

// The sparse infill (Internal of regions below full density, and voids) of
// the layers under `layer` down to target_height x 0.9 below its top (the
// layer right below always), closed by 100 units, minus everything else
// printed there.
Polygons deep_sparse_infill_area(const PrintObject& object, int32_t layer, float target_height);

// Replaces the candidate list of each layer of the cluster (layer indices
// in increasing order, each with an entry in `candidates`) by the expanded
// bridges; a candidate that does not reach deep sparse infill is dropped.
// `infill_lines` holds the sparse lines of the layer under every candidate
// layer. Clusters never share layers, so clusters may run concurrently.
void expand_bridges_in_cluster(const PrintObject& object, const std::vector<uint64_t>& cluster,
                               CandidatesByLayer& candidates,
                               const InfillLinesByLayer& infill_lines, float height_factor);

} // namespace Plyvex
