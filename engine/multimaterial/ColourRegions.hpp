#pragma once

// The colour graph thinned and walked face by face: every face that starts at
// a border arc of colour c is an area of colour c.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/multimaterial/ColourGraph.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// At the first node of every colour run of the contours, of the inner arcs
// there only the one whose nearly straight continuation is shortest stays.
void keep_one_arc_per_colour_change(ColourGraph& graph,
                                    const std::vector<ColouredContour>& contours);

// Length of the inner arc from `node` and of its continuation through nodes
// with two arcs while it turns by less than 15 degrees.
double straight_chain_length(const ColourGraph& graph, size_t node, size_t arc);

// The faces of the graph per colour: `colours` + 1 entries, 0 = not painted.
std::vector<ExPolygons> extract_colour_regions(const ColourGraph& graph, size_t colours);

// Whether two lines of the polygon that are not neighbours cross.
bool has_self_intersection(const Polygon& polygon);

// The layer's area per colour from its coloured contours (several colours):
// graph built, thinned and walked.
std::vector<ExPolygons> colour_regions_of_contours(std::vector<ColouredContour>& contours,
                                                   size_t colours);

} // namespace Plyvex
