#pragma once

// The boundary segment nearest to a line end, as a grid of coarse cells
// finds it, looked up in a finer grid where that gives the same answer.
// Scaled units throughout.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Plyvex {

// A grid search offers the segments of the cells around the point in the
// order the grid filed them and keeps the first at the least distance, so
// the cell size can decide between segments at the same distance (an end on
// a vertex lies on two). When the search square lies in one cell of both
// grids, both offer that cell's segments in filing order and every segment
// near enough to win lies in it: the fine grid answers. Otherwise the coarse
// grid, built on first need, does. The polygons must outlive the search
// unchanged; not for use by several threads at once.
class NearestBoundarySegment {
public:
    // Grids over the non-empty polygons within the box (grown to hold them);
    // coarse_cell is the cell size whose answers are reproduced. Throws what
    // SegmentGrid's build throws.
    NearestBoundarySegment(const std::vector<const Polygon*>& polygons, const BoundingBox& box,
                           int32_t coarse_cell);

    // SegmentGrid::find_closest_point of the coarse grid; contour indices
    // count the non-empty polygons only.
    GridClosestPoint find(const Point& p, int32_t search_radius);

private:
    const std::vector<const Polygon*>& m_polygons;
    BoundingBox m_box;
    int32_t m_coarse_cell;
    SegmentGrid m_fine;
    std::optional<SegmentGrid> m_coarse;
};

} // namespace Plyvex
