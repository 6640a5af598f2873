#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/VoronoiDiagram.hpp"

namespace Plyvex {

// Where a Voronoi vertex, edge or cell lies against the outlines the diagram
// was built from; stored in the diagram's colour of each element.
enum class VoronoiCategory : uint8_t {
    // On an outline; for a cell: touching both sides.
    Boundary = 0,
    Inside = 1,
    Outside = 2,
    Undecided = 3,
};

inline VoronoiCategory voronoi_category(const auto& element) {
    return VoronoiCategory(element.color() & 3);
}

// Classifies every vertex, edge and cell of a diagram of the segments of
// closed outlines (counter-clockwise outer outlines, clockwise holes).
void classify_voronoi_inside_outside(const VoronoiDiagram& diagram, const Lines& lines);

} // namespace Plyvex
