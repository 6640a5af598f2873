#pragma once

// Geometry the tree support's contact nodes are placed with: the rotated
// candidate grid over the object, containment tests that look at the box
// first, and moving a point onto an area's outer contour.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Plyvex {

// Grid points at `spacing` (scaled) on a grid turned by 22 degrees, within
// [-half_x, half_x] x [-half_y, half_y], in the order they are made. Throws
// InvalidArgument for a spacing below 1 unit or a grid beyond
// `max_points` points.
Points rotated_contact_grid(int32_t half_x, int32_t half_y, double spacing, size_t max_points);

// The border counts as inside.
bool area_contains(const ExPolygon& area, const Point& p);
bool areas_contain(const ExPolygons& areas, const Point& p);

// Moves `p` to the nearest point of the area's outer contour when that lies
// within `limit_mm`; contours of fewer than two points leave it.
void move_to_contour(const ExPolygon& area, Point& p, double limit_mm);

// Contact points (x, y and z, scaled, in single precision) filed in cubic
// cells twice as wide as the reach, so that asking for a point within the
// reach looks at the query's cell and its neighbours on the sides the query
// lies nearer to (8 cells) instead of every point. Answers as a check of
// every point would, to the last bit.
class ContactPointGrid {
public:
    // `reach` is above 0.
    explicit ContactPointGrid(float reach) : m_reach(reach) {}
    void add(const std::array<float, 3>& point);
    // Some point lies closer than the reach.
    bool has_point_within_reach(const std::array<float, 3>& point) const;
    size_t size() const { return m_size; }

private:
    using Cell = std::array<int64_t, 3>;
    struct CellHash {
        size_t operator()(const Cell& cell) const;
    };
    double cell_width() const;
    Cell cell_of(const std::array<float, 3>& point) const;

    float m_reach;
    size_t m_size = 0;
    // The map only files points; nothing is ever read in its order.
    std::unordered_map<Cell, std::vector<std::array<float, 3>>, CellHash> m_cells;
};

} // namespace Plyvex
