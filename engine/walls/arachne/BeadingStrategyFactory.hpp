#pragma once

// Builds the chain of beading strategies of one layer region: distributed
// beads, redistributed outer walls, widened thin walls, the outer wall inset
// and the bead-count limit, outermost last.

#include "engine/walls/arachne/BeadingStrategy.hpp"

namespace Plyvex::Arachne {

struct BeadingChainParams {
    // Optimal widths of the outermost and of the inner beads, units.
    int32_t outer_bead_width = 0;
    int32_t inner_bead_width = 0;
    // Length over which a bead-count change is spread, units.
    int32_t transition_length = 0;
    // Radians.
    float transition_angle = 0.f;
    // Walls thinner than one bead still get one (the widening decorator).
    bool thin_walls = false;
    // Narrowest bead emitted and thinnest wall that still gets one, units.
    int32_t min_output_width = 0;
    int32_t min_input_width = 0;
    double odd_split_ratio = 0.5;
    double even_add_ratio = 0.5;
    int32_t max_bead_count = 2;
    // Inset of the outermost bead's centre line, units; 0 adds no decorator.
    int32_t outer_wall_offset = 0;
    // Beads around the middle that share the excess width.
    int32_t distribution_radius = 1;
    // Share of the outer width below which a wall gets no beads.
    double min_line_ratio = 0.5;
};

// The outermost strategy, which owns the rest of the chain. The chain's
// composition is logged at debug level.
BeadingStrategyPtr make_beading_strategy(const BeadingChainParams& params);

} // namespace Plyvex::Arachne
