// Grid-snapped support areas on a pixel raster.

#include "engine/support/layered/SupportRaster.hpp"

#include "engine/slicing/Flow.hpp"

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/support/layered/ShrinkWitness.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <agg_basics.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

// The unit edges leaving a pixel corner, one bit per direction: bits 0..3
// are down, up, right and left (y grows downwards), and their steps are
// indexed by the bit's index.
constexpr int32_t raster_step_x[4] = {0, 0, 1, -1};
constexpr int32_t raster_step_y[4] = {1, -1, 0, 0};

int raster_edge_index(uint8_t edge) {
    return std::countr_zero(unsigned(edge));
}

// For the direction arrived in (an edge index) and the unused edges leaving
// a corner, the edge taken next: the one turning left where there is one,
// else the lowest.
constexpr std::array<std::array<uint8_t, 16>, 4> raster_next_edges = [] {
    std::array<std::array<uint8_t, 16>, 4> table{};
    for (int dir = 0; dir < 4; ++dir)
        for (int bits = 0; bits < 16; ++bits) {
            uint8_t chosen = 0;
            for (int k = 0; k < 4; ++k) {
                if ((bits & (1 << k)) == 0)
                    continue;
                if (raster_step_x[dir] * raster_step_y[k] - raster_step_y[dir] * raster_step_x[k] >
                    0) {
                    chosen = uint8_t(1 << k);
                    break;
                }
                if (chosen == 0)
                    chosen = uint8_t(1 << k);
            }
            table[size_t(dir)][size_t(bits)] = chosen;
        }
    return table;
}();

// Follows unused edges from `start` until the loop is back there, marking
// them used, and keeps the corners where the loop turns, in the order
// reached (the start last, if it is one).
Polygon raster_trace_corners(std::vector<uint8_t>& leaving, size_t stride, const Point& start) {
    uint8_t& start_bits = leaving[size_t(start.y) * stride + size_t(start.x)];
    const uint8_t first = uint8_t(start_bits & -start_bits);
    start_bits = uint8_t(start_bits & ~first);
    const int first_dir = raster_edge_index(first);
    int dir = first_dir;
    Point at(start.x + raster_step_x[dir], start.y + raster_step_y[dir]);
    Polygon corners;
    while (at != start) {
        uint8_t& bits = leaving[size_t(at.y) * stride + size_t(at.x)];
        const uint8_t chosen = raster_next_edges[size_t(dir)][bits & 15u];
        if (chosen == 0)
            break;
        bits = uint8_t(bits & ~chosen);
        const int next = raster_edge_index(chosen);
        if (next != dir)
            corners.points.push_back(at);
        dir = next;
        at.x += raster_step_x[dir];
        at.y += raster_step_y[dir];
    }
    if (dir != first_dir)
        corners.points.push_back(at);
    return corners;
}

// Even-odd crossings of a ray towards +x with every outline of the region.
bool raster_island_contains(const ExPolygon& island, const Point& p) {
    bool inside = false;
    const auto toggle = [&](const Polygon& polygon) {
        const Points& pts = polygon.points;
        const size_t n = pts.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point& u = pts[i];
            const Point& v = pts[j];
            if ((u.y > p.y) != (v.y > p.y)) {
                const double x =
                    double(u.x) + double(p.y - u.y) * double(v.x - u.x) / double(v.y - u.y);
                if (double(p.x) < x)
                    inside = !inside;
            }
        }
    };
    if (island.contour.points.empty())
        return false;
    toggle(island.contour);
    for (const Polygon& hole : island.holes)
        if (!hole.points.empty())
            toggle(hole);
    return inside;
}

// Up to four points of the region shrunk by 20 units, appended to `out`.
void raster_reference_points(const ExPolygon& region, Points& out) {
    const Polygons shrunk = offset_polygons(region, -20.f, JoinType::Miter, 3.);
    for (const Polygon& polygon : shrunk) {
        if (polygon.points.empty())
            continue;
        const size_t n = polygon.points.size();
        const size_t step = n / std::min<size_t>(n, 4);
        for (size_t i = 0; i < n; i += step)
            out.push_back(polygon.points[i]);
        return;
    }
}

// Which islands hold one of the reference points of the regions. The points
// lie inside their region, so only islands whose boxes meet the region's box
// can hold them, and a region whose such islands are all kept already needs
// no points. A region of the support cut to the islands lies within the one
// island whose box meets its box, if only one does: that island holds its
// points whenever the shrink leaves anything, which a witness point shows
// without shrinking.
std::vector<bool> raster_islands_with_references(const ExPolygons& islands,
                                                 const ExPolygons& regions, bool cut_to_islands) {
    std::vector<BoundingBox> boxes;
    boxes.reserve(islands.size());
    for (const ExPolygon& island : islands)
        boxes.push_back(extents_of_expolygon(island));
    std::vector<bool> kept(islands.size(), false);
    std::vector<size_t> open;
    Points references;
    for (const ExPolygon& region : regions) {
        if (region.contour.points.size() < 3)
            continue;
        const BoundingBox box(region.contour.points);
        open.clear();
        size_t meeting = 0;
        for (size_t i = 0; i < islands.size(); ++i)
            if (boxes_overlap(boxes[i], box)) {
                ++meeting;
                if (!kept[i])
                    open.push_back(i);
            }
        if (open.empty())
            continue;
        if (cut_to_islands && meeting == 1 &&
            shrink_surely_leaves_area(expolygon_to_polygons(region), 20.f)) {
            kept[open.front()] = true;
            continue;
        }
        references.clear();
        raster_reference_points(region, references);
        for (const size_t i : open)
            for (const Point& p : references)
                if (boxes_overlap(boxes[i], BoundingBox(p, p)) &&
                    raster_island_contains(islands[i], p)) {
                    kept[i] = true;
                    break;
                }
    }
    return kept;
}

} // namespace

SupportRasterParams contact_raster_params(const PrintObjectConfig& config, const Flow& base_flow) {
    SupportRasterParams params;
    params.style = config.support_style.value;
    params.grid_resolution =
        double(base_flow.spacing()) + config.support_base_pattern_spacing.value;
    params.angle = config.support_angle.value * std::numbers::pi / 180.;
    params.extrusion_width = double(base_flow.spacing());
    params.closing_radius = 2.0;
    params.slice_expansion = 5 + int32_t(int64_t(double(base_flow.spacing()) / 1e-6) / 2);
    params.propagate_expansion = -3;
    return params;
}

SupportRaster::SupportRaster(const Polygons& support, const Polygons& trimming,
                             const SupportRasterParams& params)
    : m_style(params.style), m_support(&support), m_trimming(&trimming), m_angle(params.angle),
      m_grid_resolution(params.grid_resolution), m_extrusion_width(params.extrusion_width),
      m_closing_radius(params.closing_radius) {
    if (m_style == smsSnug || support.empty())
        return;
    const double step_units = m_grid_resolution / 1e-6;
    const double width_units = std::floor(m_extrusion_width / 1e-6);
    if (!(step_units >= 1.) || !(step_units <= 1e8) || !std::isfinite(width_units) ||
        !std::isfinite(m_angle)) {
        scrivo::KVLog::Instance().warn(
            "Support raster: grid step {} mm (extrusion width {} mm) gives no grid; the support "
            "is not snapped",
            m_grid_resolution, m_extrusion_width);
        return;
    }
    if (m_angle != 0) {
        m_rotated_support = support;
        m_rotated_trimming = trimming;
        rotate_polygons(m_rotated_support, -m_angle);
        rotate_polygons(m_rotated_trimming, -m_angle);
        m_support = &m_rotated_support;
        m_trimming = &m_rotated_trimming;
    }

    BoundingBox box;
    for (const Polygon& polygon : *m_support)
        for (const Point& p : polygon.points)
            box.include(p);
    box.inflate(20);
    const int32_t g = int32_t(std::min(step_units, double(std::numeric_limits<int32_t>::max())));
    box.align_min_to_grid(Point(g, g));

    const double w = width_units;
    const int32_t k =
        int32_t(std::clamp(w + 100. > 0 ? std::floor(step_units / (w + 100.)) : 8., 1., 8.));
    const double pixel = std::max(step_units / double(k), w + 21.);
    box.inflate(std::round(pixel));
    const double nx = std::ceil(double(box.max.x - box.min.x) / pixel);
    const double ny = std::ceil(double(box.max.y - box.min.y) / pixel);
    const int64_t cells_x = (int64_t(nx) - 3 + k) / k;
    const int64_t cells_y = (int64_t(ny) - 3 + k) / k;
    const int64_t columns = std::max<int64_t>(cells_x, 0) * k + 2;
    const int64_t rows = std::max<int64_t>(cells_y, 0) * k + 2;
    if (columns * rows > max_pixels) {
        scrivo::KVLog::Instance().warn(
            "Support raster: {} x {} pixels exceed the limit of {}; the support is not snapped",
            columns, rows, max_pixels);
        m_support = &support;
        m_trimming = &trimming;
        m_rotated_support.clear();
        m_rotated_trimming.clear();
        return;
    }
    m_snaps = true;
    m_pixels_per_cell = k;
    m_pixel_size = pixel;
    m_box = box;
    m_columns = int32_t(columns);
    m_rows = int32_t(rows);

    m_support_mask.assign(size_t(columns * rows), 0);
    rasterise(*m_support, m_support_mask);
    std::vector<uint8_t> trim_mask(m_support_mask.size(), 0);
    rasterise(*m_trimming, trim_mask);
    // A one-pixel sliver of object must not wall a cell off.
    erode_in_place(trim_mask);
    grow_within_cells(trim_mask);
}

void SupportRaster::erode_in_place(std::vector<uint8_t>& mask) const {
    // A pixel survives when the 3-wide runs centred on it in its own row and
    // the rows above and below are all set. The run of row y + 1 is taken
    // before row y is overwritten; branch-free so that the rows vectorise.
    const size_t stride = size_t(m_columns);
    std::vector<uint8_t> runs(3 * stride, 0);
    const auto row_runs = [&](int32_t y, uint8_t* out) {
        const uint8_t* row = mask.data() + size_t(y) * stride;
        for (size_t x = 1; x + 1 < stride; ++x)
            out[x] = uint8_t((row[x - 1] != 0) & (row[x] != 0) & (row[x + 1] != 0));
    };
    uint8_t* above = runs.data();
    uint8_t* here = above + stride;
    uint8_t* below = here + stride;
    row_runs(0, above);
    row_runs(1, here);
    for (int32_t y = 1; y + 1 < m_rows; ++y) {
        row_runs(y + 1, below);
        uint8_t* row = mask.data() + size_t(y) * stride;
        for (size_t x = 1; x + 1 < stride; ++x)
            row[x] = uint8_t(above[x] & here[x] & below[x]);
        row[0] = 0;
        row[stride - 1] = 0;
        std::swap(above, here);
        std::swap(here, below);
    }
    std::fill(mask.begin(), mask.begin() + std::ptrdiff_t(stride), uint8_t(0));
    std::fill(mask.end() - std::ptrdiff_t(stride), mask.end(), uint8_t(0));
}

void SupportRaster::rasterise(const Polygons& polygons, std::vector<uint8_t>& mask) const {
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.filling_rule(agg::fill_non_zero);
    rasterizer.clip_box(0, 0, m_columns, m_rows);
    const double x0 = double(m_box.min.x);
    const double y0 = double(m_box.min.y);
    for (const Polygon& polygon : polygons) {
        if (polygon.points.empty())
            continue;
        const Point& first = polygon.points.front();
        rasterizer.move_to_d((double(first.x) - x0) / m_pixel_size,
                             (double(first.y) - y0) / m_pixel_size);
        for (size_t i = 1; i < polygon.points.size(); ++i)
            rasterizer.line_to_d((double(polygon.points[i].x) - x0) / m_pixel_size,
                                 (double(polygon.points[i].y) - y0) / m_pixel_size);
        rasterizer.line_to_d((double(first.x) - x0) / m_pixel_size,
                             (double(first.y) - y0) / m_pixel_size);
        rasterizer.close_polygon();
    }
    if (!rasterizer.rewind_scanlines())
        return;
    // Every pixel of non-zero coverage is marked, however faint.
    agg::scanline_p8 scanline;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        const int y = scanline.y();
        if (y < 0 || y >= m_rows)
            continue;
        uint8_t* row = mask.data() + size_t(y) * size_t(m_columns);
        auto span = scanline.begin();
        for (unsigned n = scanline.num_spans(); n > 0; --n, ++span) {
            const int length = span->len;
            if (length < 0) {
                // A solid run: one cover for all its pixels.
                const int from = std::max(int(span->x), 0);
                const int to = std::min(int(span->x) - length, m_columns);
                if (*span->covers != 0 && from < to)
                    std::memset(row + from, 255, size_t(to - from));
            } else {
                for (int i = 0; i < length; ++i) {
                    const int x = span->x + i;
                    if (span->covers[i] != 0 && x >= 0 && x < m_columns)
                        row[x] = 255;
                }
            }
        }
    }
}

void SupportRaster::grow_within_cells(const std::vector<uint8_t>& eroded) {
    const size_t stride = size_t(m_columns);
    uint8_t* mask = m_support_mask.data();
    const auto move = [&](size_t from, size_t to) {
        if (mask[from] != 0 && eroded[from] == 0 && eroded[to] == 0)
            mask[to] = 255;
    };
    const int32_t k = m_pixels_per_cell;
    const auto sweep_row = [&](size_t row, int32_t c0) {
        for (int32_t c = c0 + 1; c < c0 + k; ++c)
            move(row * stride + size_t(c - 1), row * stride + size_t(c));
        for (int32_t c = c0 + k - 2; c >= c0; --c)
            move(row * stride + size_t(c + 1), row * stride + size_t(c));
    };
    const int32_t cells_x = (m_columns - 2) / k;
    const int32_t cells_y = (m_rows - 2) / k;
    // Per row of cells, each column's pixels or-ed down the cell's rows, for
    // the support and the object.
    std::vector<uint8_t> support_any(stride);
    std::vector<uint8_t> object_any(stride);
    for (int32_t cy = 0; cy < cells_y; ++cy) {
        const int32_t r0 = 1 + cy * k;
        std::fill(support_any.begin(), support_any.end(), uint8_t(0));
        std::fill(object_any.begin(), object_any.end(), uint8_t(0));
        for (int32_t r = r0; r < r0 + k; ++r) {
            const uint8_t* s = mask + size_t(r) * stride;
            const uint8_t* e = eroded.data() + size_t(r) * stride;
            for (size_t x = 0; x < stride; ++x) {
                support_any[x] |= s[x];
                object_any[x] |= e[x];
            }
        }
        for (int32_t cx = 0; cx < cells_x; ++cx) {
            const int32_t c0 = 1 + cx * k;
            // Moves only start at set pixels, so a cell without one stays as
            // it is; with no object pixel in it every move is allowed and the
            // sweeps fill it whole. Only cells holding both need the sweeps.
            bool any_support = false;
            bool any_object = false;
            for (int32_t c = c0; c < c0 + k; ++c) {
                any_support |= support_any[size_t(c)] != 0;
                any_object |= object_any[size_t(c)] != 0;
            }
            if (!any_support)
                continue;
            if (!any_object) {
                for (int32_t r = r0; r < r0 + k; ++r)
                    std::fill_n(mask + size_t(r) * stride + size_t(c0), k, uint8_t(255));
                continue;
            }
            for (int32_t r = r0; r < r0 + k; ++r) {
                if (r > r0)
                    for (int32_t c = c0; c < c0 + k; ++c)
                        move(size_t(r - 1) * stride + size_t(c), size_t(r) * stride + size_t(c));
                sweep_row(size_t(r), c0);
            }
            for (int32_t r = r0 + k - 2; r >= r0; --r) {
                for (int32_t c = c0; c < c0 + k; ++c)
                    move(size_t(r + 1) * stride + size_t(c), size_t(r) * stride + size_t(c));
                sweep_row(size_t(r), c0);
            }
        }
    }
}

Polygons SupportRaster::extract_unsnapped(int32_t offset) const {
    Polygons grown = offset != 0 ? offset_polygons(*m_support, float(offset), JoinType::Miter, 3.)
                                 : clip_union(*m_support);
    return clip_diff(grown, *m_trimming);
}

// Corner (x, y), the top-left corner of pixel (x, y), gets the unit edges
// leaving it, each with the set pixel on its right-hand side as drawn
// (clockwise around set areas with y pointing up). Set pixels never touch the
// border, so corners 1..columns-1 x 1..rows-1 hold every edge. Each row is
// gap-closed as it is reached, two rows at a time, and the edge bits are
// branch-free so that the rows vectorise; the corners holding edges are
// gathered on the way.
Polygons SupportRaster::trace(bool close_gaps) const {
    const size_t stride = size_t(m_columns);
    const uint8_t* mask = m_support_mask.data();
    std::vector<uint8_t> rows_buffer(2 * stride, 0);
    uint8_t* above = rows_buffer.data();
    uint8_t* here = above + stride;
    // Row y as 0/1; with gap closing an interior pixel between two set
    // neighbours in its row or column counts as set.
    const auto closed_row = [&](int32_t y, uint8_t* out) {
        const uint8_t* row = mask + size_t(y) * stride;
        if (!close_gaps || y == 0 || y + 1 == m_rows) {
            for (size_t x = 0; x < stride; ++x)
                out[x] = uint8_t(row[x] != 0);
            return;
        }
        const uint8_t* up = row - stride;
        const uint8_t* down = row + stride;
        out[0] = uint8_t(row[0] != 0);
        out[stride - 1] = uint8_t(row[stride - 1] != 0);
        for (size_t x = 1; x + 1 < stride; ++x)
            out[x] = uint8_t((row[x] != 0) | ((row[x - 1] != 0) & (row[x + 1] != 0)) |
                             ((up[x] != 0) & (down[x] != 0)));
    };
    std::vector<uint8_t> leaving(m_support_mask.size(), 0);
    Points starts;
    closed_row(0, above);
    for (int32_t y = 1; y < m_rows; ++y) {
        closed_row(y, here);
        uint8_t* out = leaving.data() + size_t(y) * stride;
        for (size_t x = 1; x < stride; ++x) {
            const uint8_t nw = above[x - 1], ne = above[x], sw = here[x - 1], se = here[x];
            // Bits 0..3: down, up, right, left, as raster_step_x/y index them.
            out[x] =
                uint8_t((se & ~sw) | ((nw & ~ne) << 1) | ((ne & ~se) << 2) | ((sw & ~nw) << 3));
        }
        for (size_t x = 1; x < stride;) {
            // Most of a row holds no edge: eight corners at a time.
            uint64_t eight = 0;
            if (x + 8 <= stride)
                std::memcpy(&eight, out + x, 8);
            if (x + 8 <= stride && eight == 0) {
                x += 8;
                continue;
            }
            if (out[x] != 0)
                starts.emplace_back(int32_t(x), y);
            ++x;
        }
        std::swap(above, here);
    }

    Polygons loops;
    // Loops start at the unused edges in order of their start corner, x then
    // y; tracing only clears edges, so the corners gathered above are all the
    // starts there are. They came row by row, so a stable bucketing by
    // column puts them in that order.
    std::vector<uint32_t> column_ends(stride + 1, 0);
    for (const Point& start : starts)
        ++column_ends[size_t(start.x) + 1];
    for (size_t x = 1; x <= stride; ++x)
        column_ends[x] += column_ends[x - 1];
    Points by_column(starts.size());
    for (const Point& start : starts)
        by_column[column_ends[size_t(start.x)]++] = start;
    for (const Point& start : by_column) {
        const uint8_t& start_bits = leaving[size_t(start.y) * stride + size_t(start.x)];
        while (start_bits != 0) {
            // Only the corners move; the points between them on straight runs go.
            Polygon corners = raster_trace_corners(leaving, stride, start);
            if (corners.points.size() >= 3)
                loops.push_back(std::move(corners));
        }
    }
    return loops;
}

const Polygons& SupportRaster::traced_loops(bool close_gaps) const {
    const size_t i = close_gaps ? 1 : 0;
    std::call_once(m_traced_once[i], [&] { m_traced[i] = trace(close_gaps); });
    return m_traced[i];
}

Polygons SupportRaster::extract(int32_t offset, bool close_gaps) const {
    if (m_style == smsSnug) {
        const float radius = float(m_closing_radius / 1e-6);
        const Polygons closed = grow_then_shrink(*m_support, radius, radius, JoinType::Square, 0.);
        return polygons_simplify_by_tolerance(closed, std::floor(m_extrusion_width / 1e-6));
    }
    if (m_support->empty())
        return {};
    if (!m_snaps)
        return extract_unsnapped(offset);

    // Pixel corners to scaled coordinates, each corner moved by the offset
    // along both axes. The mapping keeps the order of coordinates, so the
    // neighbouring corners show the turn as the unit steps beside it would.
    const Polygons& traced = traced_loops(close_gaps);
    Polygons loops;
    loops.reserve(traced.size());
    for (const Polygon& corners : traced) {
        Polygon& moved = loops.emplace_back();
        const size_t n = corners.points.size();
        moved.points.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const Point& prev = corners.points[(i + n - 1) % n];
            const Point& next = corners.points[(i + 1) % n];
            const Point& at = corners.points[i];
            Point p(int32_t(std::floor(double(at.x) * m_pixel_size)) + m_box.min.x,
                    int32_t(std::floor(double(at.y) * m_pixel_size)) + m_box.min.y);
            p.x += (next.y - prev.y) <= 0 ? offset : -offset;
            p.y += (next.x - prev.x) < 0 ? -offset : offset;
            moved.points.push_back(p);
        }
    }

    // A trimming outline whose box meets no loop's box cuts nothing: it is
    // left out of the difference.
    std::vector<BoundingBox> loop_boxes;
    loop_boxes.reserve(loops.size());
    for (const Polygon& loop : loops)
        loop_boxes.emplace_back(loop.points);
    Polygons near_trimming;
    for (const Polygon& outline : *m_trimming) {
        const BoundingBox box(outline.points);
        if (std::any_of(loop_boxes.begin(), loop_boxes.end(),
                        [&](const BoundingBox& b) { return boxes_overlap(b, box); }))
            near_trimming.push_back(outline);
    }
    const ExPolygons islands = clip_diff_expolygons(loops, near_trimming);
    const std::vector<bool> kept = raster_islands_with_references(
        islands,
        offset > 0 ? clip_union_expolygons(*m_support, ops::FillRule::NonZero)
                   : clip_intersect_expolygons(*m_support, islands),
        offset <= 0);
    Polygons out;
    for (size_t i = 0; i < islands.size(); ++i) {
        if (!kept[i])
            continue;
        out.push_back(islands[i].contour);
        out.insert(out.end(), islands[i].holes.begin(), islands[i].holes.end());
    }
    if (m_angle != 0)
        rotate_polygons(out, m_angle);
    return out;
}

} // namespace Plyvex
