#pragma once

// One coloured piece of a layer contour: the unit in which the painted colour
// segmentation describes which extruder a stretch of outline belongs to.

#include "engine/geometry/Line.hpp"

#include <cstdint>
#include <vector>

namespace Plyvex {

struct ContourPiece {
    Line line;
    // 0 = not painted, c = extruder c.
    int32_t color = 0;
    // Filled by the colour graph; -1 until then.
    int32_t contour_idx = -1;
    int32_t line_idx = -1;

    friend bool operator==(const ContourPiece&, const ContourPiece&) = default;
};

// The pieces of one contour in contour order: each ends where the next starts,
// the last where the first starts.
using ColouredContour = std::vector<ContourPiece>;

} // namespace Plyvex
