#pragma once

// Colouring the contours of a layer from the painted pieces found on them:
// every contour line split where the paint changes, pieces too short to print
// merged into their neighbours.

#include "engine/geometry/SegmentGrid.hpp"
#include "engine/multimaterial/ContourPiece.hpp"
#include "engine/multimaterial/PaintedProjection.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace Plyvex {

// The lines of the contour in order (the closing line last for a closed
// one); nothing for a contour of two lines or fewer.
std::vector<Line> contour_lines(const GridContour& contour);

// The painted pieces (sorted in place) merged per contour line: pieces of one
// colour less than 0.1 mm apart joined, overlaps of another colour cut at the
// end of the earlier piece, pieces inside an earlier one dropped, ends within
// 0.1 mm of a line's ends snapped to them. One list per contour.
std::vector<std::vector<PaintedPiece>> merge_painted_lines(const std::vector<GridContour>& contours,
                                                           std::vector<PaintedPiece>& pieces);

// One coloured contour per contour, in order, from the merged pieces; lines
// under no paint get colour 0.
std::vector<ColouredContour> colour_contours(const std::vector<GridContour>& contours,
                                             const std::vector<std::vector<PaintedPiece>>& merged);

// Colour changes too short to print removed along the whole contour; lines
// keep their places, only colours change.
void smooth_contour_colours(ColouredContour& contour);

// Runs of equal colour as (first, last) line indices, cyclic: the last run may
// wrap around to the start. One run when all lines share a colour.
std::vector<std::pair<size_t, size_t>> colour_runs(const ColouredContour& contour);

// Length of the lines of a run, scaled units.
double run_length(const ColouredContour& contour, const std::pair<size_t, size_t>& run);

} // namespace Plyvex
