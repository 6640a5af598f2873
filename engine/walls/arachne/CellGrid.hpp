#pragma once

// Square cell grids for finding, quickly, the line ends or polygon edges near
// a point: the cell of a point, the cells near a point and the cells a
// segment passes; a grid of points keyed by the cell holding them and a grid
// of polygon edges registered in every cell they pass.
//
// A cell of point p is (p.x / size, p.y / size) with division truncating
// toward zero, so the cells of index 0 are twice as wide as the others.
// The cells near a point are visited row by row from the lowest, each row
// from the left, and the elements of one cell in insertion order.

#include "engine/geometry/Polygon.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::Arachne {

class CellGrid {
public:
    explicit CellGrid(int32_t cell_size) : m_size(cell_size > 0 ? cell_size : 1) {}

    int32_t cellSize() const { return m_size; }
    Point cellOf(const Point& p) const { return {cellOf(int64_t(p.x)), cellOf(int64_t(p.y))}; }

    // The cells of q - (r, r) and of q + (r, r): the corners of the cells
    // near q.
    std::pair<Point, Point> nearbyCorners(const Point& q, int64_t r) const {
        return {{cellOf(int64_t(q.x) - r), cellOf(int64_t(q.y) - r)},
                {cellOf(int64_t(q.x) + r), cellOf(int64_t(q.y) + r)}};
    }

    // Visits the cells the segment a-b passes, x never decreasing; false when
    // the visitor stopped the walk or the end cell was never reached.
    template <class Visitor>
    bool cellsAlongSegment(Point a, Point b, Visitor&& visit) const;

private:
    int32_t cellOf(int64_t v) const { return int32_t(v / m_size); }

    int32_t m_size;
};

// Elements filed under cells, all filed before any is read: one array in
// row order of the cells, which a hash map of a list per cell would cost an
// allocation per cell and a look-up per cell visited.
template <class Element>
class CellBuckets {
public:
    void file(const Point& cell, const Element& e) { m_filed.push_back({cell, e}); }

    // Sorts what was filed; nothing is filed afterwards.
    void close() {
        std::stable_sort(m_filed.begin(), m_filed.end(),
                         [](const Filed& a, const Filed& b) { return row_order(a.cell, b.cell); });
        m_elements.reserve(m_filed.size());
        for (const Filed& f : m_filed) {
            if (m_cells.empty() || m_cells.back().cell != f.cell)
                m_cells.push_back({f.cell, uint32_t(m_elements.size())});
            m_elements.push_back(f.element);
        }
        m_filed = {};
    }

    // Calls visit(e) for the elements of the cells from corners.first to
    // corners.second, row by row from the lowest, until it returns false.
    template <class Visitor>
    void visitCells(const std::pair<Point, Point>& corners, Visitor&& visit) const {
        const auto [low, high] = corners;
        // A row's first cell lies past the cells visited in the rows before.
        auto it = m_cells.begin();
        for (int32_t y = low.y; y <= high.y; ++y) {
            it = std::lower_bound(
                it, m_cells.end(), Point(low.x, y),
                [](const Cell& c, const Point& p) { return row_order(c.cell, p); });
            for (; it != m_cells.end() && it->cell.y == y && it->cell.x <= high.x; ++it) {
                const size_t end = it + 1 != m_cells.end() ? (it + 1)->first : m_elements.size();
                for (size_t k = it->first; k < end; ++k)
                    if (!visit(m_elements[k]))
                        return;
            }
        }
    }

private:
    struct Filed {
        Point cell;
        Element element;
    };
    struct Cell {
        Point cell;
        // Index of the cell's first element.
        uint32_t first;
    };
    static bool row_order(const Point& a, const Point& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    }

    std::vector<Filed> m_filed;
    std::vector<Cell> m_cells;
    std::vector<Element> m_elements;
};

// Elements stored once each, in the cell of their point.
template <class Element, class PointOf>
class PointBucketGrid {
public:
    PointBucketGrid(int32_t cell_size, const std::vector<Element>& elements, PointOf point_of = {})
        : m_grid(cell_size) {
        for (const Element& e : elements)
            m_buckets.file(m_grid.cellOf(point_of(e)), e);
        m_buckets.close();
    }

    // Calls visit(e) for the elements of the cells near q (not filtered by
    // distance) until it returns false.
    template <class Visitor>
    void nearby(const Point& q, int64_t r, Visitor&& visit) const {
        m_buckets.visitCells(m_grid.nearbyCorners(q, r), visit);
    }

private:
    CellGrid m_grid;
    CellBuckets<Element> m_buckets;
};

// An edge of a polygon list: from point `point` of polygon `polygon` to the
// next point (wrapping).
struct PolygonEdgeIndex {
    uint32_t polygon = 0;
    uint32_t point = 0;
};

class SegmentBucketGrid {
public:
    // Every edge of every polygon, in order, in the cells along it.
    SegmentBucketGrid(const Polygons& polygons, int32_t cell_size);

    // Calls visit(edge) for the edges of the cells near q, with repeats when
    // an edge passes several of them, until it returns false. The cells are
    // those near q as it is on the call.
    template <class Visitor>
    void nearby(const Point& q, int64_t r, Visitor&& visit) const {
        m_buckets.visitCells(m_grid.nearbyCorners(q, r), visit);
    }

private:
    CellGrid m_grid;
    CellBuckets<PolygonEdgeIndex> m_buckets;
};

template <class Visitor>
bool CellGrid::cellsAlongSegment(Point a, Point b, Visitor&& visit) const {
    if (b.x < a.x)
        std::swap(a, b);
    const Point start = cellOf(a), end = cellOf(b);
    const int64_t dy = int64_t(b.y) - a.y;
    const int32_t dir = dy >= 0 ? 1 : -1;
    int32_t x_start = start.x;
    for (int32_t y = start.y;; y += dir) {
        const bool with_dir = (y > 0 && dir > 0) || (y < 0 && dir < 0) || y == 0;
        const int64_t boundary_y = int64_t(with_dir ? y + dir : y) * m_size;
        int32_t x_end;
        if (dy == 0) {
            x_end = end.x;
        } else {
            const int64_t area = (int64_t(b.x) - a.x) * (boundary_y - a.y);
            int64_t x = a.x + area / dy;
            if (x < 0 && area % dy != 0)
                ++x;
            x_end = cellOf(x);
            if (x_end < start.x)
                x_end = x_start;
        }
        for (int32_t x = x_start; x <= x_end; ++x) {
            if (!visit(Point(x, y)))
                return false;
            if (x == end.x && y == end.y)
                return true;
        }
        x_start = x_end;
        if (y == end.y)
            return false;
    }
}

} // namespace Plyvex::Arachne
