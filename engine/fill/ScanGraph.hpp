#pragma once

// The crossings of the scan lines joined along their contours into a graph,
// and the graph traced into zig-zag polylines. Scaled units throughout.

#include "engine/fill/InfillParams.hpp"
#include "engine/fill/ScanLines.hpp"
#include "engine/geometry/Polyline.hpp"

namespace Plyvex {

// Gives every crossing its links to the crossings reached along its contour
// backwards and forwards, with their kinds and qualities. Links longer than
// max_link_length (when positive), and every link when the parameters
// disable joins, are marked too long to join lines.
void link_crossings_along_contours(const OffsetSweepRegion& region, ScanLines& lines,
                                   const InfillParams& params, int32_t max_link_length);

// Traces the linked lines into polylines appended to out (in the lines'
// frame): each inside span once, neighbouring spans joined along the inner
// contour where the links allow, free ends on the outer contour.
void trace_scan_graph(const OffsetSweepRegion& region, ScanLines& lines, Polylines& out);

// Length of the contour from point a on edge_a forwards to point b on edge_b.
double contour_path_length(const Polygon& contour, size_t edge_a, const Point& a, size_t edge_b,
                           const Point& b);
// The vertices passed walking the contour forwards (backwards) from a point
// on edge_a to a point on edge_b.
void append_contour_forward(Points& out, const Polygon& contour, size_t edge_a, size_t edge_b);
void append_contour_backward(Points& out, const Polygon& contour, size_t edge_a, size_t edge_b);

// Length along the contour of the link of crossing k of the line (its next
// link, else its previous one), walked in the contour's own direction.
double crossing_link_length(const OffsetSweepRegion& region, const ScanLines& lines, size_t line,
                            size_t k, bool next);

} // namespace Plyvex
