/*
 * Colours one layer's contours and fills its row at once when a single colour covers them all.
 * Otherwise it hands back the coloured contours for the caller to walk; an empty result means no
 * walk is needed.
 */
#include "engine/multimaterial/LayerSegmentation.hpp"

#include "engine/multimaterial/ContourColouring.hpp"

namespace Plyvex {
namespace {

// The colour every piece of every contour shares, -1 when they differ, -2
// without pieces.
int32_t single_colour(const std::vector<ColouredContour>& coloured) {
    // The negative markers cannot clash with piece colours, which start at 0.
    int32_t colour = -2;
    for (const ColouredContour& contour : coloured)
        for (const ContourPiece& piece : contour) {
            if (colour == -2)
                colour = piece.color;
            else if (piece.color != colour)
                return -1;
        }
    return colour;
}

} // namespace

std::vector<ColouredContour> colour_painted_layer(const SegmentGrid& grid,
                                                  std::vector<PaintedPiece>& pieces,
                                                  const ExPolygons& input, size_t colours,
                                                  std::vector<ExPolygons>& row) {
    if (pieces.empty())
        return {};
    row.resize(colours + 1);
    const std::vector<GridContour>& contours = grid.contours();
    const std::vector<std::vector<PaintedPiece>> merged = merge_painted_lines(contours, pieces);
    std::vector<ColouredContour> coloured = colour_contours(contours, merged);
    const int32_t colour = single_colour(coloured);
    // No contour gave a piece, as when all have two lines or fewer; the row is sized but gets no
    // area.
    if (colour == -2)
        return {};
    if (colour >= 0) {
        if (size_t(colour) <= colours)
            row[size_t(colour)] = input;
        return {};
    }
    return coloured;
}

} // namespace Plyvex
