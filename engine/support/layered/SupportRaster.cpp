// Grid-snapped support areas on a pixel raster.

#include "engine/support/layered/SupportRaster.hpp"

#include "engine/slicing/Flow.hpp"

#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "interfaces/scrivo/KVLog.h"

#include <agg_basics.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

// The unit edges leaving a pixel corner, one bit per direction; y grows downwards.
constexpr uint8_t raster_edge_down = 1;
constexpr uint8_t raster_edge_up = 2;
constexpr uint8_t raster_edge_right = 4;
constexpr uint8_t raster_edge_left = 8;
constexpr uint8_t raster_last_edge = raster_edge_left;

Point raster_edge_direction(uint8_t edge) {
    switch (edge) {
    case raster_edge_down:
        return {0, 1};
    case raster_edge_up:
        return {0, -1};
    case raster_edge_right:
        return {1, 0};
    default:
        return {-1, 0};
    }
}

uint8_t raster_first_edge(uint8_t bits) {
    return uint8_t(bits & -bits);
}

// Turns a pixel mask into the edges leaving each pixel corner, in place:
// corner (x, y), the top-left corner of pixel (x, y), takes that pixel's
// byte. Each edge has the set pixel on its right-hand side as drawn
// (clockwise around set areas with y pointing up). Set pixels never touch
// the border, so corners 1..columns-1 x 1..rows-1 hold every edge; going
// backwards, no pixel is read after its byte was replaced.
void raster_leaving_edges_in_place(std::vector<uint8_t>& mask, int32_t columns, int32_t rows) {
    const size_t stride = size_t(columns);
    for (int32_t y = rows - 1; y >= 1; --y) {
        const uint8_t* above = mask.data() + size_t(y - 1) * stride;
        uint8_t* below = mask.data() + size_t(y) * stride;
        for (int32_t x = columns - 1; x >= 1; --x) {
            const bool nw = above[x - 1] != 0;
            const bool ne = above[x] != 0;
            const bool sw = below[x - 1] != 0;
            const bool se = below[x] != 0;
            below[x] =
                uint8_t((!sw && se ? raster_edge_down : 0) | (nw && !ne ? raster_edge_up : 0) |
                        (ne && !se ? raster_edge_right : 0) | (sw && !nw ? raster_edge_left : 0));
        }
        below[0] = 0;
    }
    std::fill(mask.begin(), mask.begin() + std::ptrdiff_t(stride), uint8_t(0));
}

// Follows unused edges from `start` until the loop is back there, turning
// left where two edges leave a corner; marks them used. The points are the
// end corners of the edges taken.
Polygon raster_trace_loop(std::vector<uint8_t>& leaving, size_t stride, const Point& start) {
    uint8_t& start_bits = leaving[size_t(start.y) * stride + size_t(start.x)];
    const uint8_t first = raster_first_edge(start_bits);
    start_bits = uint8_t(start_bits & ~first);
    Point dir = raster_edge_direction(first);
    Point at = start + dir;
    Polygon loop;
    loop.points.push_back(at);
    while (at != start) {
        uint8_t& bits = leaving[size_t(at.y) * stride + size_t(at.x)];
        uint8_t chosen = 0;
        for (uint8_t e = 1; e <= raster_last_edge; e = uint8_t(e << 1)) {
            if ((bits & e) == 0)
                continue;
            const Point d = raster_edge_direction(e);
            if (int64_t(dir.x) * d.y - int64_t(dir.y) * d.x > 0) {
                chosen = e;
                break;
            }
            if (chosen == 0)
                chosen = e;
        }
        if (chosen == 0)
            break;
        bits = uint8_t(bits & ~chosen);
        dir = raster_edge_direction(chosen);
        at += dir;
        loop.points.push_back(at);
    }
    return loop;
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

// Up to four points of each region shrunk by 20 units, sorted by x then y.
Points raster_reference_points(const ExPolygons& regions) {
    Points out;
    for (const ExPolygon& region : regions) {
        if (region.contour.points.size() < 3)
            continue;
        const Polygons shrunk = offset_polygons(region, -20.f, JoinType::Miter, 3.);
        for (const Polygon& polygon : shrunk) {
            if (polygon.points.empty())
                continue;
            const size_t n = polygon.points.size();
            const size_t step = n / std::min<size_t>(n, 4);
            for (size_t i = 0; i < n; i += step)
                out.push_back(polygon.points[i]);
            break;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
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
    // Rows y - 1 and y as they were, since row y is overwritten before row
    // y + 1 reads it.
    const size_t stride = size_t(m_columns);
    std::vector<uint8_t> above(mask.begin(), mask.begin() + std::ptrdiff_t(stride));
    std::vector<uint8_t> here(stride);
    for (int32_t y = 1; y + 1 < m_rows; ++y) {
        uint8_t* row = mask.data() + size_t(y) * stride;
        const uint8_t* below = row + stride;
        std::copy(row, row + stride, here.begin());
        for (int32_t x = 1; x + 1 < m_columns; ++x) {
            bool all = true;
            for (int32_t dx = -1; dx <= 1 && all; ++dx)
                all = above[size_t(x + dx)] != 0 && here[size_t(x + dx)] != 0 && below[x + dx] != 0;
            row[x] = all ? 1 : 0;
        }
        row[0] = 0;
        row[stride - 1] = 0;
        above.swap(here);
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
                if (*span->covers != 0)
                    for (int x = span->x; x < span->x - length; ++x)
                        if (x >= 0 && x < m_columns)
                            row[x] = 255;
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
    for (int32_t cy = 0; cy < cells_y; ++cy)
        for (int32_t cx = 0; cx < cells_x; ++cx) {
            const int32_t r0 = 1 + cy * k;
            const int32_t c0 = 1 + cx * k;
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

Polygons SupportRaster::extract_unsnapped(int32_t offset) const {
    Polygons grown = offset != 0 ? offset_polygons(*m_support, float(offset), JoinType::Miter, 3.)
                                 : clip_union(*m_support);
    return clip_diff(grown, *m_trimming);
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

    // A working copy, gaps closed on request, that then becomes the edge bits.
    const size_t stride = size_t(m_columns);
    std::vector<uint8_t> leaving = m_support_mask;
    if (close_gaps)
        for (int32_t y = 1; y + 1 < m_rows; ++y)
            for (int32_t x = 1; x + 1 < m_columns; ++x) {
                const size_t i = size_t(y) * stride + size_t(x);
                if ((m_support_mask[i - 1] && m_support_mask[i + 1]) ||
                    (m_support_mask[i - stride] && m_support_mask[i + stride]))
                    leaving[i] = 255;
            }
    raster_leaving_edges_in_place(leaving, m_columns, m_rows);

    Polygons loops;
    // Loops start at the unused edges in order of their start corner, x then y.
    for (int32_t sx = 1; sx < m_columns; ++sx)
        for (int32_t sy = 1; sy < m_rows; ++sy) {
            const uint8_t& start_bits = leaving[size_t(sy) * stride + size_t(sx)];
            while (start_bits != 0) {
                Polygon loop = raster_trace_loop(leaving, stride, Point(sx, sy));
                // Pixel corners to scaled coordinates.
                for (Point& p : loop.points)
                    p = Point(int32_t(std::floor(double(p.x) * m_pixel_size)) + m_box.min.x,
                              int32_t(std::floor(double(p.y) * m_pixel_size)) + m_box.min.y);
                // Only the corners move; the points between them on straight runs go.
                Polygon moved;
                const size_t n = loop.points.size();
                for (size_t i = 0; i < n; ++i) {
                    const Point& prev = loop.points[(i + n - 1) % n];
                    const Point& next = loop.points[(i + 1) % n];
                    if (prev.x == next.x || prev.y == next.y)
                        continue;
                    Point p = loop.points[i];
                    p.x += (next.y - prev.y) <= 0 ? offset : -offset;
                    p.y += (next.x - prev.x) < 0 ? -offset : offset;
                    moved.points.push_back(p);
                }
                if (moved.points.size() >= 3)
                    loops.push_back(std::move(moved));
            }
        }

    const ExPolygons islands = clip_diff_expolygons(loops, *m_trimming);
    const Points references = raster_reference_points(
        offset > 0 ? clip_union_expolygons(*m_support, ops::FillRule::NonZero)
                   : clip_intersect_expolygons(*m_support, islands));
    Polygons out;
    for (const ExPolygon& island : islands) {
        const BoundingBox box = extents_of_expolygon(island);
        auto it = std::lower_bound(references.begin(), references.end(),
                                   Point(box.min.x, std::numeric_limits<int32_t>::min()));
        bool keep = false;
        for (; it != references.end() && it->x <= box.max.x && !keep; ++it)
            keep = it->y >= box.min.y && it->y <= box.max.y && raster_island_contains(island, *it);
        if (!keep)
            continue;
        out.push_back(island.contour);
        out.insert(out.end(), island.holes.begin(), island.holes.end());
    }
    if (m_angle != 0)
        rotate_polygons(out, m_angle);
    return out;
}

} // namespace Plyvex
