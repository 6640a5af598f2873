// Nearest boundary segments of a coarse grid, from a fine one.

#include "engine/fill/NearestBoundarySegment.hpp"

#include <algorithm>

namespace Plyvex {
namespace {

// About as many fine cells across the box as a branch outline has points
// per cell side, and never coarser than the grid reproduced.
constexpr int64_t fine_cells_across = 32;

// Whether the search square around p falls in at most one cell of a grid
// over the box with this cell size (the cell rows and columns the search
// visits, clamped to the grid as it clamps them).
bool search_in_one_cell(const BoundingBox& box, int64_t cell, const Point& p, int64_t radius) {
    const int64_t columns = (int64_t(box.max.x) - box.min.x + cell - 1) / cell;
    const int64_t rows = (int64_t(box.max.y) - box.min.y + cell - 1) / cell;
    const int64_t px = int64_t(p.x) - box.min.x;
    const int64_t py = int64_t(p.y) - box.min.y;
    const int64_t col_lo = std::max<int64_t>(0, px - radius) / cell;
    const int64_t col_hi = std::min<int64_t>((px + radius) / cell, columns - 1);
    const int64_t row_lo = std::max<int64_t>(0, py - radius) / cell;
    const int64_t row_hi = std::min<int64_t>((py + radius) / cell, rows - 1);
    return col_lo >= col_hi && row_lo >= row_hi;
}

} // namespace

NearestBoundarySegment::NearestBoundarySegment(const std::vector<const Polygon*>& polygons,
                                               const BoundingBox& box, int32_t coarse_cell)
    : m_polygons(polygons), m_box(box), m_coarse_cell(coarse_cell) {
    const int64_t extent = std::max(int64_t(box.max.x) - box.min.x, int64_t(box.max.y) - box.min.y);
    m_fine.set_box(box);
    m_fine.build_from_polygon_refs(
        polygons, int32_t(std::clamp<int64_t>(extent / fine_cells_across, 1, coarse_cell)));
}

GridClosestPoint NearestBoundarySegment::find(const Point& p, int32_t search_radius) {
    // Both grids grow the same box by the same points, so the fine grid's box
    // is the coarse grid's too.
    const BoundingBox& grid_box = m_fine.box();
    if (m_fine.resolution() == m_coarse_cell ||
        (search_in_one_cell(grid_box, m_fine.resolution(), p, search_radius) &&
         search_in_one_cell(grid_box, m_coarse_cell, p, search_radius)))
        return m_fine.find_closest_point(p, search_radius);
    if (!m_coarse) {
        m_coarse.emplace();
        m_coarse->set_box(m_box);
        m_coarse->build_from_polygon_refs(m_polygons, m_coarse_cell);
    }
    return m_coarse->find_closest_point(p, search_radius);
}

} // namespace Plyvex
