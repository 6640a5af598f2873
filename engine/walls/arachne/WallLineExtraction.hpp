#pragma once

// The last pass over a skeleton graph whose bead counts are decided: bead
// layouts for every counted node, spread up and down the quads to the nodes
// without one, junctions where each bead crosses a skeleton half-edge, the
// junctions of each quad linked into variable-width line pieces, and a small
// ring for a single middle bead at an isolated peak.

#include "engine/walls/arachne/BeadingStrategy.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"
#include "engine/walls/arachne/SkeletonGraph.hpp"

#include <vector>

namespace Plyvex::Arachne {

// Appends open lines to output[wall index], growing it as needed.
// propagation_transition_distance: length over which a beading carried
// downward blends into the one found below, units.
void extract_wall_lines(SkeletonGraph& graph, const BeadingStrategy& strategy,
                        int32_t propagation_transition_distance,
                        std::vector<VariableWidthLines>& output);

// ratio * left + (1 - ratio) * right per bead, on a copy of the thicker one.
BeadLayout blend_layouts(const BeadLayout& left, float ratio, const BeadLayout& right);

} // namespace Plyvex::Arachne
