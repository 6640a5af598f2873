#pragma once

// Square cell grids for finding, quickly, the line ends or polygon edges near
// a point: the cell of a point, the cells near a point and the cells a
// segment passes; a grid of points keyed by the cell holding them and a grid
// of polygon edges registered in every cell they pass.
//
// A cell of point p is (p.x / size, p.y / size) with division truncating
// toward zero, so the cells of index 0 are twice as wide as the others.
// Elements of one cell are visited in insertion order.

#include "engine/geometry/Polygon.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Plyvex::Arachne {

// Hash of a cell: 89, times 31 plus x, times 31 plus y, in 32 bits.
struct PointHash {
    size_t operator()(const Point& cell) const {
        uint32_t h = 89;
        h = h * 31u + uint32_t(cell.x);
        h = h * 31u + uint32_t(cell.y);
        return size_t(int32_t(h));
    }
};

class CellGrid {
public:
    explicit CellGrid(int32_t cell_size) : m_size(cell_size > 0 ? cell_size : 1) {}

    int32_t cellSize() const { return m_size; }
    Point cellOf(const Point& p) const { return {cellOf(int64_t(p.x)), cellOf(int64_t(p.y))}; }

    // Visits the cells from the cell of q - (r, r) to that of q + (r, r), row
    // by row from the lowest; false when the visitor (returning false)
    // stopped the walk.
    template <class Visitor>
    bool nearbyCells(const Point& q, int64_t r, Visitor&& visit) const {
        const int32_t x0 = cellOf(int64_t(q.x) - r), y0 = cellOf(int64_t(q.y) - r);
        const int32_t x1 = cellOf(int64_t(q.x) + r), y1 = cellOf(int64_t(q.y) + r);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                if (!visit(Point(x, y)))
                    return false;
        return true;
    }

    // Visits the cells the segment a-b passes, x never decreasing; false when
    // the visitor stopped the walk or the end cell was never reached.
    template <class Visitor>
    bool cellsAlongSegment(Point a, Point b, Visitor&& visit) const;

private:
    int32_t cellOf(int64_t v) const { return int32_t(v / m_size); }

    int32_t m_size;
};

// Elements stored once each, in the cell of their point.
template <class Element, class PointOf>
class PointBucketGrid {
public:
    PointBucketGrid(int32_t cell_size, size_t expected, PointOf point_of = {})
        : m_grid(cell_size), m_point_of(point_of) {
        m_cells.reserve(expected);
    }

    void insert(const Element& e) { m_cells[m_grid.cellOf(m_point_of(e))].push_back(e); }

    // Calls visit(e) for the elements of the cells near q (not filtered by
    // distance) until it returns false.
    template <class Visitor>
    void nearby(const Point& q, int64_t r, Visitor&& visit) const {
        m_grid.nearbyCells(q, r, [&](const Point& cell) {
            const auto it = m_cells.find(cell);
            if (it == m_cells.end())
                return true;
            for (const Element& e : it->second)
                if (!visit(e))
                    return false;
            return true;
        });
    }

    std::vector<Element> collectNearby(const Point& q, int64_t r) const {
        std::vector<Element> out;
        nearby(q, r, [&out](const Element& e) {
            out.push_back(e);
            return true;
        });
        return out;
    }

private:
    CellGrid m_grid;
    PointOf m_point_of;
    std::unordered_map<Point, std::vector<Element>, PointHash> m_cells;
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

    // The edges of the cells near q, with repeats when an edge passes
    // several of them, in place of out's contents (its storage is reused).
    void collectNearby(const Point& q, int64_t r, std::vector<PolygonEdgeIndex>& out) const;

private:
    CellGrid m_grid;
    std::unordered_map<Point, std::vector<PolygonEdgeIndex>, PointHash> m_cells;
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
