#pragma once

// Variable-width wall lines turned into extrusion entities: roughened where
// asked, split against the layer below, graded into overhang degrees and
// assembled into loops (closed lines) and multi-paths (open lines).

#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/walls/PerimeterGenerator.hpp"
#include "engine/walls/WallDirection.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <vector>

namespace Plyvex {

struct OrderedWallLine {
    // Owned by the road's tool-path lists; roughened in place.
    Arachne::ExtrusionLine* line = nullptr;
    // Closed and running clockwise.
    bool outer_loop = false;
    bool apply_fuzzy_skin = false;
};

// Supported pieces graded by how far they lie from the lower islands, per
// width: degree i inside the islands offset by (i + 0.5) w / 5 - w / 2 (from
// -0.4 w to +0.6 w), the rest degree 5 as overhang wall.
ExtrusionPaths grade_supported_pieces(const ExtrusionPaths& supported, const ExPolygons& lower,
                                      ExtrusionRole role);

// One entity or more per line, in list order; the flags may be set by the
// steep-overhang test on odd layers.
ExtrusionEntityCollection wall_lines_to_entities(const PerimeterGenerator& generator,
                                                 const std::vector<OrderedWallLine>& lines,
                                                 ReverseFlags& flags);

} // namespace Plyvex
