#pragma once

// Painted facets of a volume cut by the layers' slicing planes and matched to
// the layer outline's contour segments they run along: the pieces of the
// contours that lie under a colour.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Plyvex {

class ModelVolume;
class PrintObject;

// The part of one contour segment that a facet painted with `color` covers,
// oriented like the segment.
struct PaintedPiece {
    // Into the layer grid's contour list.
    uint64_t contour_idx = 0;
    // Segment k runs from point k to point k + 1 (the last back to point 0).
    uint64_t line_idx = 0;
    Line projected_line;
    // Extruder number, from 1.
    int32_t color = 0;

    friend bool operator==(const PaintedPiece&, const PaintedPiece&) = default;
};

// One list of pieces per layer. A projection fills each layer's list from one
// task, in the order of the states and then of the painted facets, so the
// lists are the same on any thread count.
struct PaintedPieceTable {
    std::vector<std::vector<PaintedPiece>> layers;

    explicit PaintedPieceTable(size_t layer_count) : layers(layer_count) {}
};

// Appends to `table` the pieces of every facet of `volume` painted with an
// extruder from 1 to `extruders`, layer by layer of the object; `grids[j]`
// holds the contours of `layer_inputs[j]`. A volume that is not a model part
// projects nothing. Facets lying flat in one plane project nothing. The
// painting is loaded once for all extruders; the layers run in parallel.
// `cancel` is called once before them.
void project_painted_triangles(const PrintObject& object, const ModelVolume& volume,
                               size_t extruders, const std::vector<SegmentGrid>& grids,
                               const std::vector<ExPolygons>& layer_inputs,
                               PaintedPieceTable& table, const std::function<void()>& cancel);

} // namespace Plyvex
