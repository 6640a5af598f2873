#pragma once

// The passes that decide the bead counts of a skeleton graph: which edges
// run along the middle of a region wide enough for its own beads, the bead
// count of central nodes and local maxima, merging of short gaps between
// central regions, and transitions where the count changes along a central
// edge (placed as nodes with transition ribs), then threshold ribs where the
// strategy changes its count at extra thicknesses.

#include "engine/walls/arachne/BeadingStrategy.hpp"
#include "engine/walls/arachne/SkeletonGraph.hpp"

namespace Plyvex::Arachne {

struct TransitionParams {
    // Spacing under which an edge is not split for threshold ribs, units.
    int32_t discretization_step = 800000;
    // How far nearby transitions are searched for, units.
    int32_t transition_filter_distance = 100000000;
    // Largest line-width deviation accepted when dissolving transitions.
    int32_t allowed_filter_deviation = 0;
};

// Runs the passes in order on a freshly built graph. Anomalies are logged.
void decide_bead_counts(SkeletonGraph& graph, const BeadingStrategy& strategy,
                        const TransitionParams& params);

} // namespace Plyvex::Arachne
