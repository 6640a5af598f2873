#pragma once

// Internal solid infill over sparse infill turned into internal bridges,
// anchored on the sparse infill lines below.

#include "engine/geometry/Polyline.hpp"
#include "engine/print/BridgeCandidate.hpp"
#include "engine/print/ObjectStepStages.hpp"
#include "engine/print/PrintObject.hpp"

#include <functional>

namespace Plyvex {

class Layer;

// The infill stages bridging relies on, as the print object provides them.
struct BridgeInfillStages {
    // The sparse infill lines a layer would get. Unset: RuntimeError once a
    // bridge candidate needs them, as the infill lives above the print.
    std::function<Polylines(const Layer&)> sparse_lines;
    // Rebuilds the object's lightning generator from its current surfaces;
    // called only when some region prints lightning infill above 0 %.
    // Unset: RuntimeError, as lightning bridging cannot be done without it.
    std::function<void(PrintObject&)> rebuild_lightning;
    // The object's octrees refined around the bridge bottoms, stored in the
    // object before the sparse lines are asked for. Unset: the object keeps
    // the octrees it has.
    std::function<FillOctrees(const PrintObject&, const BridgeBottoms&)> octrees;
};

// Candidate layers grouped bottom up: a layer joins the cluster below when
// it lies within 0.9 bridging heights above the cluster's last layer and the
// candidates' boxes, grown by 7 mm, meet those of that layer.
std::vector<std::vector<uint64_t>> cluster_bridge_layers(const LayerPtrs& layers,
                                                         const CandidatesByLayer& candidates);

// Finds bridge candidates (solid infill resting on sparse infill), groups
// nearby candidate layers into clusters, lets each cluster choose bridge
// directions and grow its bridges to their anchors, and rewrites the fill
// surfaces: InternalBridge surfaces with their angle, and the Internal and
// InternalSolid surfaces around them cut and patched to fit. Results do not
// depend on the thread count. PrintObject::bridge_over_infill runs it with
// the stages given, or with none.

} // namespace Plyvex
