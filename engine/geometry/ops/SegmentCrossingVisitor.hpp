#pragma once

#include "engine/geometry/Point.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <cstdint>

namespace Plyvex {

// True when the segments s-e and a-b cross or touch, exactly in integers; a
// shared end point alone counts only when the segments lie on one line.
bool segments_cross(const Point& s, const Point& e, const Point& a, const Point& b);

// Cell visitor for SegmentGrid::visit_cells_along_segment(a, b, ...): stops
// the walk at the first cell listing a contour segment that the query segment
// a-b crosses or touches. After the walk `crossed` tells whether it found one.
struct SegmentCrossingVisitor {
    const SegmentGrid& grid;
    Point a;
    Point b;
    bool crossed = false;

    bool operator()(uint64_t row, uint64_t column);
};

} // namespace Plyvex
