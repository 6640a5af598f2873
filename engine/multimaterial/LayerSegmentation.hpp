#pragma once

// The side colouring of one layer: its contours coloured from the painted
// pieces found on them, and the layer's area shared out between the colours.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/SegmentGrid.hpp"
#include "engine/multimaterial/ContourPiece.hpp"
#include "engine/multimaterial/PaintedProjection.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

// The layer's row of the colour table, `colours` + 1 entries (0 = not
// painted, c = extruder c), from the contours of `grid` (those of `input`)
// and the pieces painted on them, which are sorted in place. Without pieces
// the row is left as it is; when the whole outline takes one colour that
// colour gets the whole input. When the outline mixes colours the row is
// left to the caller and the coloured contours are returned: the row is then
// `colour_regions_of_contours` of them, by far the dearest step of a layer,
// which the caller may schedule on its own.
std::vector<ColouredContour> colour_painted_layer(const SegmentGrid& grid,
                                                  std::vector<PaintedPiece>& pieces,
                                                  const ExPolygons& input, size_t colours,
                                                  std::vector<ExPolygons>& row);

} // namespace Plyvex
