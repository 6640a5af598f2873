#pragma once

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace Plyvex {

// One contour of a grid: a range of the caller's points. Segment i runs from
// point i to point i + 1, the last point of a closed contour back to the first.
struct GridContour {
    const Point* begin = nullptr;
    const Point* end = nullptr;
    bool open = false;

    size_t num_points() const { return size_t(end - begin); }
    size_t num_segments() const { return open ? num_points() - 1 : num_points(); }
    const Point& point(size_t i) const { return begin[i]; }
    // The end of segment i.
    const Point& segment_end(size_t i) const {
        return i + 1 == num_points() ? begin[0] : begin[i + 1];
    }
    // The point before i; the last point stands before point 0, open or not.
    const Point& predecessor(size_t i) const { return i == 0 ? end[-1] : begin[i - 1]; }
};

// Nearest contour point found by a grid search.
struct GridClosestPoint {
    static constexpr size_t npos = std::numeric_limits<size_t>::max();

    size_t contour_idx = npos;
    // The segment, named by the index of its first point.
    size_t point_idx = npos;
    double distance = std::numeric_limits<double>::max();
    // Position along the segment, 0 at its first point and 1 at its second.
    double t = 0;

    bool found() const { return contour_idx != npos; }
};

// Uniform square grid over the segments of a set of contours. Each cell lists
// the segments crossing it, so proximity queries look at nearby segments only.
// The grid refers to the caller's points, which must outlive it unchanged.
class SegmentGrid {
public:
    // (contour index, segment index)
    using Entry = std::pair<size_t, size_t>;
    // The most cells one grid may hold; a finer resolution is refused instead
    // of allocating without bound.
    static constexpr uint64_t max_cells = uint64_t(1) << 26;

    // A build merges the contour points into this box (it is not reset), so a
    // caller may preset a larger one.
    void set_box(const BoundingBox& box) { m_box = box; }
    const BoundingBox& box() const { return m_box; }
    int32_t resolution() const { return m_resolution; }
    uint64_t rows() const { return m_rows; }
    uint64_t columns() const { return m_columns; }
    const std::vector<GridContour>& contours() const { return m_contours; }
    std::span<const Entry> cell_entries(uint64_t row, uint64_t column) const {
        const auto& [first, last] = m_cells[row * m_columns + column];
        return {m_entries.data() + first, m_entries.data() + last};
    }
    const std::vector<float>& distance_field() const { return m_distance; }

    // For each region its contour, then its holes, each with at least one
    // point, closed.
    void build_from_expolygons(const ExPolygons& regions, int32_t resolution);
    void build_from_expolygon(const ExPolygon& region, int32_t resolution);
    // Every polygon with at least one point, closed.
    void build_from_polygons(const Polygons& polygons, int32_t resolution);
    void build_from_polygon_refs(const std::vector<const Polygon*>& polygons, int32_t resolution);
    // First the polylines with at least two points (closed, without the
    // repeat, when the last point equals the first), then the polygons with
    // at least two points, closed.
    void build_from_lines(const Polygons& polygons, const Polylines& polylines, int32_t resolution);
    // Lists with at least two points; with open set, a list whose last point
    // repeats its first is taken as closed without the repeat.
    void build_from_point_lists(const std::vector<Points>& lists, int32_t resolution, bool open);

    // Sizes the grid over the current contours and files every segment into
    // the cells it crosses. Throws InvalidArgument for a non-positive
    // resolution or more than max_cells cells.
    void rasterize_segments(int32_t resolution);

    // Calls visitor(row, column) for every cell the segment from a to b
    // crosses, from a's cell to b's cell, until the visitor returns false.
    // Where the segment leaves the grid only its part inside is walked.
    template <typename Visitor>
    void visit_cells_along_segment(const Point& a, const Point& b, Visitor&& visitor) const;

    // Nodes at the cell corners get the signed distance to the nearest
    // segment: negative left of the contours' direction (inside counter-
    // clockwise outlines and clockwise holes), positive right of it.
    void compute_signed_distance_field();
    // Interpolated from the distance field; beyond the grid the overshoot is
    // added (outside) or subtracted (inside). Throws LogicError when the
    // field of a built grid has not been computed.
    float signed_distance_bilinear(const Point& p) const;

    // Nearest segment point closer than the radius.
    GridClosestPoint find_closest_point(const Point& p, int32_t search_radius) const;
    // True when a segment point lies closer than the radius; then writes its
    // signed distance and whether it lies on a segment rather than a vertex.
    bool nearest_signed_distance(const Point& p, int32_t search_radius, double& distance,
                                 bool* on_segment = nullptr) const;

private:
    // Relative cell-area walk between two points already inside it.
    template <typename Visitor>
    void walk_inside(int64_t ax, int64_t ay, int64_t bx, int64_t by, Visitor&& visitor) const;
    // Crops the segment (relative to the box minimum) to the cell area;
    // false when it misses the area.
    bool crop_to_cells(int64_t& ax, int64_t& ay, int64_t& bx, int64_t& by) const;
    void add_point_list(const Points& points, bool open);
    void build_from_regions(std::span<const ExPolygon> regions, int32_t resolution);
    // Calls f(contour index, segment index, first point, second point) for
    // every segment the builds file.
    template <typename F>
    void for_each_segment(F&& f) const;
    template <typename Candidate>
    void scan_nearby(const Point& p, int32_t search_radius, Candidate&& candidate) const;
    GridClosestPoint nearest(const Point& p, int32_t search_radius, bool& on_segment) const;

    BoundingBox m_box;
    int32_t m_resolution = 0;
    uint64_t m_rows = 0;
    uint64_t m_columns = 0;
    std::vector<GridContour> m_contours;
    std::vector<Entry> m_entries;
    std::vector<std::pair<size_t, size_t>> m_cells;
    std::vector<float> m_distance;
};

template <typename Visitor>
void SegmentGrid::visit_cells_along_segment(const Point& a, const Point& b,
                                            Visitor&& visitor) const {
    if (m_rows == 0 || m_columns == 0)
        return;
    int64_t ax = int64_t(a.x) - m_box.min.x;
    int64_t ay = int64_t(a.y) - m_box.min.y;
    int64_t bx = int64_t(b.x) - m_box.min.x;
    int64_t by = int64_t(b.y) - m_box.min.y;
    const int64_t width = int64_t(m_columns) * m_resolution;
    const int64_t height = int64_t(m_rows) * m_resolution;
    const auto inside = [&](int64_t x, int64_t y) {
        return x >= 0 && y >= 0 && x < width && y < height;
    };
    if ((!inside(ax, ay) || !inside(bx, by)) && !crop_to_cells(ax, ay, bx, by))
        return;
    walk_inside(ax, ay, bx, by, visitor);
}

template <typename Visitor>
void SegmentGrid::walk_inside(int64_t ax, int64_t ay, int64_t bx, int64_t by,
                              Visitor&& visitor) const {
    // Every error term below is a non-negative product of a coordinate span
    // (below 2^33) and at most one cell side (below 2^31), so it fits 64 bits
    // unsigned. ex and ey compare, scaled by dx * dy, how far the segment still
    // runs to the next vertical and the next horizontal cell border.
    const int64_t r = m_resolution;
    int64_t col = ax / r;
    int64_t row = ay / r;
    const int64_t col_b = bx / r;
    const int64_t row_b = by / r;
    if (!visitor(uint64_t(row), uint64_t(col)) || (col == col_b && row == row_b))
        return;
    const uint64_t dx = uint64_t(ax < bx ? bx - ax : ax - bx);
    const uint64_t dy = uint64_t(ay < by ? by - ay : ay - by);
    const uint64_t step_x = dy * uint64_t(r);
    const uint64_t step_y = dx * uint64_t(r);
    const uint64_t left = uint64_t(col * r);
    const uint64_t bottom = uint64_t(row * r);
    const uint64_t right = left + uint64_t(r);
    const uint64_t top = bottom + uint64_t(r);
    // Each step moves at least one cell closer to b's cell, which bounds the walk.
    int64_t steps =
        (col < col_b ? col_b - col : col - col_b) + (row < row_b ? row_b - row : row - row_b);
    const auto visit = [&]() {
        return visitor(uint64_t(row), uint64_t(col)) && !(col == col_b && row == row_b) &&
               --steps > 0;
    };
    if (ax < bx && ay < by) {
        uint64_t ex = dy * (right - uint64_t(ax));
        uint64_t ey = dx * (top - uint64_t(ay));
        do {
            if (ex > ey) {
                ++row;
                ex -= ey;
                ey = step_y;
            } else if (ex < ey) {
                ++col;
                ey -= ex;
                ex = step_x;
            } else {
                ++col;
                ++row;
                ex = step_x;
                ey = step_y;
            }
        } while (visit());
    } else if (ax < bx) {
        uint64_t ex = dy * (right - uint64_t(ax));
        uint64_t ey = dx * (uint64_t(ay) - bottom);
        do {
            if (ey < ex) {
                --row;
                ex -= ey;
                ey = step_y;
            } else {
                ++col;
                ey -= ex;
                ex = step_x;
            }
        } while (visit());
    } else if (ay < by) {
        uint64_t ex = dy * (uint64_t(ax) - left);
        uint64_t ey = dx * (top - uint64_t(ay));
        do {
            if (ex < ey) {
                --col;
                ey -= ex;
                ex = step_x;
            } else {
                ++row;
                ex -= ey;
                ey = step_y;
            }
        } while (visit());
    } else {
        uint64_t ex = dy * (uint64_t(ax) - left);
        uint64_t ey = dx * (uint64_t(ay) - bottom);
        do {
            if (ex < ey) {
                --col;
                ey -= ex;
                ex = step_x;
            } else if (ex > ey) {
                --row;
                ex -= ey;
                ey = step_y;
            } else {
                // Through a corner: diagonally, or straight on along an axis.
                if (dx > 0) {
                    --col;
                    ex = step_x;
                }
                if (dy > 0) {
                    --row;
                    ey = step_y;
                }
            }
        } while (visit());
    }
}

} // namespace Plyvex
