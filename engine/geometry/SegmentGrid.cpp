/*
 * Files contour segments into the square cells they cross and answers nearest-segment queries from
 * those lists. Each build replaces the contour list with pointer ranges into the caller's points,
 * then rasterize_segments fixes the box and cell counts and walks the segments twice, first to
 * count entries per cell and then to store them in one shared array. A query goes through nearest
 * to scan_nearby, which picks the cells around the point, and NearestScan keeps the closest
 * segment offered. Before any build the grid has no cells, and queries find nothing.
 */
#include "engine/geometry/SegmentGrid.hpp"

#include "engine/geometry/SegmentBoxClip.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace Plyvex {

namespace {

// Growth of the box around the contour points.
constexpr int64_t box_margin = 16;

// The builds call this before clearing their contours, so a bad resolution leaves an earlier grid
// as it was.
void check_resolution(int32_t resolution) {
    if (resolution <= 0)
        throw InvalidArgument("Segment grid resolution must be positive, got " +
                              std::to_string(resolution));
}

int32_t clamp_to_int32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Positive when v turns counter-clockwise from u, negative when it turns clockwise, zero when they
// are parallel.
int64_t cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) {
    return ux * vy - uy * vx;
}

} // namespace

// Keeps pointers into points, not a copy. The list must not be empty when open is set, because
// front and back are read. An open list A B C A is stored as A B C, closed, with three segments.
void SegmentGrid::add_point_list(const Points& points, bool open) {
    const Point* end = points.data() + points.size();
    if (open && points.front() == points.back()) {
        --end;
        open = false;
    }
    m_contours.push_back({points.data(), end, open});
}

// Skipped empty contours and holes take no index, so a contour index counts stored contours and
// need not equal a position in the input.
void SegmentGrid::build_from_regions(std::span<const ExPolygon> regions, int32_t resolution) {
    check_resolution(resolution);
    m_contours.clear();
    const auto has_points = [](const Polygon& p) { return !p.points.empty(); };
    size_t count = 0;
    for (const ExPolygon& region : regions)
        count += size_t(has_points(region.contour)) +
                 size_t(std::count_if(region.holes.begin(), region.holes.end(), has_points));
    m_contours.reserve(count);
    for (const ExPolygon& region : regions) {
        if (has_points(region.contour))
            add_point_list(region.contour.points, false);
        for (const Polygon& hole : region.holes)
            if (has_points(hole))
                add_point_list(hole.points, false);
    }
    rasterize_segments(resolution);
}

void SegmentGrid::build_from_expolygons(const ExPolygons& regions, int32_t resolution) {
    build_from_regions(regions, resolution);
}

void SegmentGrid::build_from_expolygon(const ExPolygon& region, int32_t resolution) {
    // Wraps the region in a one-element span instead of a temporary vector, whose copied points
    // would be gone once the build returned.
    build_from_regions({&region, 1}, resolution);
}

void SegmentGrid::build_from_polygons(const Polygons& polygons, int32_t resolution) {
    check_resolution(resolution);
    m_contours.clear();
    m_contours.reserve(size_t(std::count_if(polygons.begin(), polygons.end(),
                                            [](const Polygon& p) { return !p.points.empty(); })));
    for (const Polygon& polygon : polygons)
        if (!polygon.points.empty())
            add_point_list(polygon.points, false);
    rasterize_segments(resolution);
}

// The pointers are dereferenced without a test, so none may be null.
void SegmentGrid::build_from_polygon_refs(const std::vector<const Polygon*>& polygons,
                                          int32_t resolution) {
    check_resolution(resolution);
    m_contours.clear();
    m_contours.reserve(size_t(std::count_if(polygons.begin(), polygons.end(),
                                            [](const Polygon* p) { return !p->points.empty(); })));
    for (const Polygon* polygon : polygons)
        if (!polygon->points.empty())
            add_point_list(polygon->points, false);
    rasterize_segments(resolution);
}

void SegmentGrid::build_from_lines(const Polygons& polygons, const Polylines& polylines,
                                   int32_t resolution) {
    check_resolution(resolution);
    m_contours.clear();
    // A single point has no segment to file, so such lists are left out here, while the region and
    // polygon builds accept them.
    const auto two_points = [](const MultiPoint& m) { return m.points.size() >= 2; };
    m_contours.reserve(size_t(std::count_if(polylines.begin(), polylines.end(), two_points) +
                              std::count_if(polygons.begin(), polygons.end(), two_points)));
    for (const Polyline& polyline : polylines)
        if (two_points(polyline))
            add_point_list(polyline.points, true);
    for (const Polygon& polygon : polygons)
        if (two_points(polygon))
            add_point_list(polygon.points, false);
    rasterize_segments(resolution);
}

void SegmentGrid::build_from_point_lists(const std::vector<Points>& lists, int32_t resolution,
                                         bool open) {
    check_resolution(resolution);
    m_contours.clear();
    m_contours.reserve(size_t(
        std::count_if(lists.begin(), lists.end(), [](const Points& l) { return l.size() >= 2; })));
    for (const Points& list : lists)
        if (list.size() >= 2)
            add_point_list(list, open);
    rasterize_segments(resolution);
}

// Both passes of rasterize_segments go through here, so they see the same segments in the same
// order. The storing pass depends on that to fit the counted space.
template <typename F>
void SegmentGrid::for_each_segment(F&& f) const {
    for (size_t c = 0; c < m_contours.size(); ++c) {
        const GridContour& contour = m_contours[c];
        if (contour.num_points() == (contour.open ? 1u : 0u))
            continue;
        for (size_t i = 0; i < contour.num_segments(); ++i)
            f(c, i, contour.point(i), contour.segment_end(i));
    }
}

void SegmentGrid::rasterize_segments(int32_t resolution) {
    check_resolution(resolution);
    BoundingBox box = m_box;
    for (const GridContour& contour : m_contours)
        for (const Point* p = contour.begin; p != contour.end; ++p)
            box.include(*p);
    // A preset box that was never defined may hold crossed corners.
    box.max.x = std::max(box.max.x, box.min.x);
    box.max.y = std::max(box.max.y, box.min.y);
    // The margin is 64-bit, so the sum cannot overflow before it is clamped. Even a box around one
    // point gets a positive width and height, which makes rows and columns at least 1.
    box.min.x = clamp_to_int32(box.min.x - box_margin);
    box.min.y = clamp_to_int32(box.min.y - box_margin);
    box.max.x = clamp_to_int32(box.max.x + box_margin);
    box.max.y = clamp_to_int32(box.max.y + box_margin);
    const int64_t r = resolution;
    // Division rounded up, so a partly covered last column still counts: a width of 132 at
    // resolution 50 gives 181 / 50 = 3 columns.
    const uint64_t columns = uint64_t((int64_t(box.max.x) - box.min.x + r - 1) / r);
    const uint64_t rows = uint64_t((int64_t(box.max.y) - box.min.y + r - 1) / r);
    // Compared by division because rows * columns could overflow 64 bits.
    if (columns > max_cells / rows)
        throw InvalidArgument("Segment grid of " + std::to_string(rows) + " x " +
                              std::to_string(columns) + " cells at resolution " +
                              std::to_string(resolution) + " exceeds the limit of " +
                              std::to_string(max_cells) + " cells");
    // The box and grid size must be set before the passes below, since the cell walk reads them
    // from the members.
    m_box = box;
    m_resolution = resolution;
    m_rows = rows;
    m_columns = columns;
    m_distance.clear();
    m_cells.assign(rows * columns, {0, 0});

    // Counting pass into the end members, prefix sums, then a storing pass
    // that advances each cell's end from its first entry again.
    for_each_segment([this](size_t, size_t, const Point& a, const Point& b) {
        visit_cells_along_segment(a, b, [this](uint64_t row, uint64_t column) {
            ++m_cells[row * m_columns + column].second;
            return true;
        });
    });
    // Turns counts into ranges: counts 2, 0, 3 become 0-2, 2-2 and 2-5. The last end is therefore
    // the total number of entries.
    for (size_t k = 1; k < m_cells.size(); ++k) {
        m_cells[k].first = m_cells[k - 1].second;
        m_cells[k].second += m_cells[k].first;
    }
    m_entries.assign(m_cells.back().second, {GridClosestPoint::npos, GridClosestPoint::npos});
    // Each end goes back to its start and serves as the write position. After the storing pass it
    // has returned to the end of the range, which is what cell_entries reads.
    for (auto& cell : m_cells)
        cell.second = cell.first;
    for_each_segment([this](size_t c, size_t i, const Point& a, const Point& b) {
        visit_cells_along_segment(a, b, [this, c, i](uint64_t row, uint64_t column) {
            m_entries[m_cells[row * m_columns + column].second++] = {c, i};
            return true;
        });
    });
}

// Coordinates are relative to the box minimum. The upper limits are the last whole coordinates
// inside the area, so 3 columns of 50 allow x from 0 to 149 and a cropped end never lands in a
// column past the last.
bool SegmentGrid::crop_to_cells(int64_t& ax, int64_t& ay, int64_t& bx, int64_t& by) const {
    const double width = double(m_columns) * m_resolution;
    const double height = double(m_rows) * m_resolution;
    const BoundingBox2d cells({0., 0.}, {width - 1, height - 1});
    Vec2d a{double(ax), double(ay)};
    Vec2d b{double(bx), double(by)};
    if (!clip_vec2d_segment_to_box(a, b, cells))
        return false;
    // Truncation keeps a crossing of a lower border in the cell the exact
    // crossing lies in.
    const auto to_cells = [](double v, double limit) { return int64_t(std::clamp(v, 0., limit)); };
    ax = to_cells(a.x(), width - 1);
    ay = to_cells(a.y(), height - 1);
    bx = to_cells(b.x(), width - 1);
    by = to_cells(b.y(), height - 1);
    return true;
}

// Offers each segment listed in the cells that the square of the search radius around p touches. A
// segment crossing several of these cells is offered more than once, so the candidate must
// tolerate repeats.
template <typename Candidate>
void SegmentGrid::scan_nearby(const Point& p, int32_t search_radius, Candidate&& candidate) const {
    if (m_rows == 0 || m_columns == 0)
        return;
    const int64_t r = m_resolution;
    const int64_t px = int64_t(p.x) - m_box.min.x;
    const int64_t py = int64_t(p.y) - m_box.min.y;
    // Division truncates toward zero, so without this test a square wholly below or left of the
    // grid would be mapped to row or column 0.
    if (px + search_radius < 0 || py + search_radius < 0)
        return;
    // With px = 120, radius 30 and cells of 50, columns 90 / 50 = 1 to 150 / 50 = 3 are scanned,
    // as far as they exist. A square beyond the upper border gives a low bound above the high one,
    // and the loops do not run.
    const int64_t col_lo = std::max<int64_t>(0, px - search_radius) / r;
    const int64_t col_hi = std::min<int64_t>((px + search_radius) / r, int64_t(m_columns) - 1);
    const int64_t row_lo = std::max<int64_t>(0, py - search_radius) / r;
    const int64_t row_hi = std::min<int64_t>((py + search_radius) / r, int64_t(m_rows) - 1);
    for (int64_t row = row_lo; row <= row_hi; ++row)
        for (int64_t col = col_lo; col <= col_hi; ++col)
            for (const auto& [c, i] : cell_entries(uint64_t(row), uint64_t(col)))
                candidate(c, i);
}

namespace {

// Running winner of a nearest-segment scan.
struct NearestScan {
    const Point& p;
    // Starts as the search radius, so only a segment strictly closer than that can win.
    double best;
    GridClosestPoint result;
    bool on_segment = false;

    void offer(const GridContour& contour, size_t c, size_t i) {
        const Point& s = contour.point(i);
        const Point& e = contour.segment_end(i);
        const int64_t vx = int64_t(e.x) - s.x;
        const int64_t vy = int64_t(e.y) - s.y;
        const int64_t wx = int64_t(p.x) - s.x;
        const int64_t wy = int64_t(p.y) - s.y;
        // Projection of p onto the segment, scaled by its squared length: below 0 lies before the
        // start, above l2 past the end. Past the end nothing is offered here; that vertex is
        // judged as the start of the following segment.
        const int64_t d = wx * vx + wy * vy;
        const int64_t l2 = vx * vx + vy * vy;
        if (d < 0) {
            const Point& prev = contour.predecessor(i);
            const int64_t ux = int64_t(s.x) - prev.x;
            const int64_t uy = int64_t(s.y) - prev.y;
            const double dist = std::sqrt(double(wx) * double(wx) + double(wy) * double(wy));
            // The start vertex counts only when p also lies past the end of the preceding segment.
            // At a left turn such a point is on the right of both segments, hence the positive
            // sign; otherwise it is negative.
            if (dist < best && wx * ux + wy * uy > 0)
                win(c, i, dist, cross(ux, uy, vx, vy) > 0 ? 1. : -1., 0., false);
        } else if (d <= l2) {
            // Negative when p is left of the segment. From (0, 0) to (10, 0) with p at (4, 3), k
            // is -30, the distance 30 / 10 = 3, stored as -3, and t is 40 / 100 = 0.4. A
            // zero-length segment gives 0 / 0, and the NaN fails the comparison below.
            const int64_t k = cross(wx, wy, vx, vy);
            const double dist = std::abs(double(k)) / std::sqrt(double(l2));
            if (dist < best)
                win(c, i, dist, k < 0 ? -1. : k > 0 ? 1. : 0., double(d) / double(l2), true);
        }
    }
    void win(size_t c, size_t i, double dist, double sign, double t, bool on) {
        best = dist;
        result = {c, i, sign * dist, t};
        on_segment = on;
    }
};

} // namespace

// With no segment closer than the radius the result keeps its default indices, so found() is
// false.
GridClosestPoint SegmentGrid::nearest(const Point& p, int32_t search_radius,
                                      bool& on_segment) const {
    NearestScan scan{p, double(search_radius), {}};
    scan_nearby(p, search_radius, [&](size_t c, size_t i) { scan.offer(m_contours[c], c, i); });
    on_segment = scan.on_segment;
    return scan.result;
}

GridClosestPoint SegmentGrid::find_closest_point(const Point& p, int32_t search_radius) const {
    bool on_segment = false;
    return nearest(p, search_radius, on_segment);
}

// The outputs are written only on success, and on_segment may be null when the caller does not
// need it.
bool SegmentGrid::nearest_signed_distance(const Point& p, int32_t search_radius, double& distance,
                                          bool* on_segment) const {
    bool on = false;
    const GridClosestPoint found = nearest(p, search_radius, on);
    if (!found.found())
        return false;
    distance = found.distance;
    if (on_segment)
        *on_segment = on;
    return true;
}

} // namespace Plyvex
