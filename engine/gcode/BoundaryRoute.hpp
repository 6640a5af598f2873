#pragma once

// Travel routes around closed boundary loops: where a straight travel passes through a loop,
// the route walks along the loop instead, 100 units off it on its left, on the shorter side;
// route points a straight move can skip are then dropped.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/SegmentGrid.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plyvex {

// Closed loops with their grid and the lengths along them, for the route search.
struct RoutingBoundary {
    Polygons polygons;
    // Box of all points grown by 100 units (doubles); `box_defined` when it has an extent on
    // both axes.
    double box_min_x = 0, box_min_y = 0, box_max_x = 0, box_max_y = 0;
    bool box_defined = false;
    // Per polygon: the lengths up to each point, the last the closed length.
    std::vector<std::vector<float>> perimeter_positions;
    // Over `polygons`, which therefore must not change while it is in use.
    SegmentGrid grid;

    bool empty() const { return polygons.empty(); }
    void clear();
    // Takes over the polygons and builds the box, the grid (1 mm cells, coarser for a huge
    // box) and the positions.
    void reset(Polygons loops);
};

// One crossing of the travel with a boundary loop.
struct BoundaryCrossing {
    size_t polygon = 0;
    size_t segment = 0;
    Point point;
    float position = 0;
    // The route point made from it survives the pruning.
    bool keep = false;
};

// One point of a route under construction; polygon -1 for the travel's own ends.
struct RoutePoint {
    Point point;
    int32_t polygon = -1;
    bool keep = false;
};

// A loop segment close to a point, with the segment's point nearest to it.
struct NearbySegment {
    size_t polygon = 0;
    size_t segment = 0;
    Point foot;
};

// Replaces `route` by the route from start to end around the boundary's loops; returns the
// number of crossings used. `radius` (units) is how near a loop segment to either end
// counts as that end's own loop.
size_t route_around_boundary(const RoutingBoundary& boundary, const Point& start, const Point& end,
                             float radius, Polyline& route);

// Calls visitor(row, column) for every grid cell touched by the box [lo, hi), rows outer.
template <typename Visitor>
void visit_grid_cells_in_box(const SegmentGrid& grid, int64_t min_x, int64_t min_y, int64_t max_x,
                             int64_t max_y, Visitor&& visitor) {
    if (grid.rows() == 0 || grid.columns() == 0)
        return;
    const BoundingBox& box = grid.box();
    const int64_t cell = grid.resolution();
    const auto clamp_index = [](int64_t v, uint64_t count) {
        return uint64_t(v < 0 ? 0 : v >= int64_t(count) ? int64_t(count) - 1 : v);
    };
    const uint64_t row0 = clamp_index((min_y - box.min.y) / cell, grid.rows());
    const uint64_t row1 = clamp_index((max_y - box.min.y - 1) / cell, grid.rows());
    const uint64_t col0 = clamp_index((min_x - box.min.x) / cell, grid.columns());
    const uint64_t col1 = clamp_index((max_x - box.min.x - 1) / cell, grid.columns());
    for (uint64_t row = row0; row <= row1; ++row)
        for (uint64_t col = col0; col <= col1; ++col)
            visitor(row, col);
}

} // namespace Plyvex
