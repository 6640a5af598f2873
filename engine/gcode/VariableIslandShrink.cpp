// Islands shrunk per vertex by the clearance to the opposite wall.

#include "engine/gcode/VariableIslandShrink.hpp"

#include "engine/gcode/BoundaryRoute.hpp"
#include "engine/geometry/ops/VariableOffset.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

constexpr double shrink_max_cells = double(1 << 22);

// The edge turned 90 degrees to its left and as long as the edge: (0,0) to (10,0) gives (0,10).
Vec2d shrink_left_normal(const Point& from, const Point& to) {
    return Vec2d(-(double(to.y) - from.y), double(to.x) - from.x);
}

double shrink_cross(const Point& a, const Point& b, const Point& p) {
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
}

// Whether p lies inside the corner at vertex i: both sides for a convex corner, either one
// for a reflex corner.
bool shrink_corner_inside(const Points& pts, size_t i, const Point& p) {
    const size_t n = pts.size();
    const Point& prev = pts[(i + n - 1) % n];
    const Point& at = pts[i % n];
    const Point& next = pts[(i + 1) % n];
    const bool left1 = shrink_cross(prev, at, p) > 0;
    const bool left2 = shrink_cross(at, next, p) > 0;
    const double turn = (double(at.x) - prev.x) * (double(next.y) - at.y) -
                        (double(at.y) - prev.y) * (double(next.x) - at.x);
    return turn > 0 ? left1 && left2 : left1 || left2;
}

} // namespace

int32_t capped_grid_cell(const BoundingBox& box, double cell) {
    double size = std::max(1.0, std::isnan(cell) ? 1.0 : cell);
    const double width = double(box.max.x) - box.min.x + 1;
    const double height = double(box.max.y) - box.min.y + 1;
    const auto cells = [&](double s) { return std::ceil(width / s) * std::ceil(height / s); };
    if (cells(size) > shrink_max_cells)
        size = std::max(size, std::sqrt(width * height / shrink_max_cells) + 1);
    // Rounding up per axis can still exceed the limit on long thin boxes: 1 by 1000000000 units
    // gets a first guess of about 16.4, or some 61 million cells, so the size grows by a quarter
    // until it fits.
    while (cells(size) > shrink_max_cells)
        size *= 1.25;
    return saturated_cast<int32_t>(size);
}

// An edge longer than 2a gets a point a from each end and even steps between those. With a = 10
// and b = 30, an edge of 100 units gets points at 10, about 36.7, about 63.3 and 90, as the middle
// 80 is cut into ceil(80 / 30) = 3 pieces. Its end comes in as the start of the next edge.
void resample_polygon(Polygon& polygon, double a, double b) {
    Points& pts = polygon.points;
    Points out;
    out.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point& p = pts[i];
        const Point& q = pts[(i + 1) % pts.size()];
        out.push_back(p);
        const Vec2d g(double(q.x) - p.x, double(q.y) - p.y);
        const double len = g.norm();
        const Vec2d u = len > 0 ? Vec2d(g / len) : g;
        const Point o(saturated_cast<int32_t>(u.x() * a), saturated_cast<int32_t>(u.y() * a));
        // An offset that rounds to zero would only repeat the corner, and on an edge of 2a or less
        // the two added points would meet or cross. Such an edge keeps just its start.
        if (!(2 * a < len) || o == Point(0, 0))
            continue;
        const Point first = p + o;
        out.push_back(first);
        const Vec2d m(double(q.x) - p.x - 2.0 * o.x, double(q.y) - p.y - 2.0 * o.y);
        const double lm = m.norm();
        if (b < lm) {
            const double k = std::ceil(lm / b);
            // A coarse `b` against a long segment could ask for unbounded points; the
            // segment is at most a few metres, so this is a sanity bound only.
            const uint64_t pieces = k < 1e7 ? uint64_t(k) : uint64_t(1e7);
            for (uint64_t j = 1; j < pieces; ++j) {
                const double f = double(j) / double(pieces);
                out.emplace_back(saturated_cast<int32_t>(first.x + f * m.x()),
                                 saturated_cast<int32_t>(first.y + f * m.y()));
            }
        }
        out.push_back(q - o);
    }
    pts = std::move(out);
}

// The index wraps at the last step to include the closing edge: a square of side 10 gives 0, 10,
// 20, 30, 40. An empty polygon gives an empty vector, not a single 0.
std::vector<float> compute_perimeter_positions(const Polygon& polygon) {
    const Points& pts = polygon.points;
    std::vector<float> positions;
    if (pts.empty())
        return positions;
    positions.reserve(pts.size() + 1);
    positions.push_back(0);
    for (size_t k = 1; k <= pts.size(); ++k) {
        const Point& a = pts[k - 1];
        const Point& b = pts[k % pts.size()];
        positions.push_back(positions.back() +
                            float(std::hypot(double(b.x) - a.x, double(b.y) - a.y)));
    }
    return positions;
}

// Each point projects itself onto the segments in the grid cells within r and keeps the closest
// foot that lies ahead of it. Segments of its own loop must pass further tests, because walls next
// to it along the loop are near without being opposite. The positions must belong to the same
// loop.
std::vector<float> wall_clearances(const SegmentGrid& grid, const std::vector<float>& positions,
                                   size_t loop_index, const Polygon& loop, double d, double r) {
    const Points& pts = loop.points;
    const size_t n = pts.size();
    std::vector<float> out;
    if (n < 3 || grid.rows() == 0)
        return out;
    out.reserve(n);
    const int64_t half = saturated_round<int32_t>(r);
    for (size_t k = 0; k < n; ++k) {
        const Point& p = pts[k];
        const Vec2d v =
            shrink_left_normal(pts[(k + n - 1) % n], p) + shrink_left_normal(p, pts[(k + 1) % n]);
        bool accepted = false;
        double best = 0;
        visit_grid_cells_in_box(
            grid, p.x - half, p.y - half, p.x + half, p.y + half, [&](uint64_t row, uint64_t col) {
                for (const auto& [j, i] : grid.cell_entries(row, col)) {
                    const GridContour& contour = grid.contours()[j];
                    const Point& a = contour.point(i);
                    const Point& b = contour.segment_end(i);
                    const Vec2d ab(double(b.x) - a.x, double(b.y) - a.y);
                    const double len2 = ab.squaredNorm();
                    double u =
                        len2 > 0
                            ? ((double(p.x) - a.x) * ab.x() + (double(p.y) - a.y) * ab.y()) / len2
                            : 0;
                    // Clamping makes u exactly 0 or 1 when the nearest spot is an end of the
                    // segment, and the corner tests below depend on those exact values.
                    u = std::clamp(u, 0.0, 1.0);
                    const Vec2d w(a.x + u * ab.x() - p.x, a.y + u * ab.y() - p.y);
                    const double dist = w.norm();
                    // The strict test also drops the two edges that meet at p, since their foot is
                    // p itself and w is zero.
                    if ((accepted && !(dist < best)) || !(w.dot(v) > 0))
                        continue;
                    if (j == loop_index) {
                        const double seg = std::sqrt(len2);
                        const double s_p = positions[k];
                        const double s_f = i + 1 < n ? u * seg + positions[i] : u * seg;
                        const double lo = std::min(s_p, s_f), hi = std::max(s_p, s_f);
                        const double length = positions[n];
                        // The shorter way round the loop: positions 5 and 95 on a loop of length
                        // 100 are 10 apart, not 90.
                        const double along = std::min(hi - lo, lo + length - hi);
                        if (along < d * std::numbers::pi / 2)
                            continue;
                        if (dist < r + 100) {
                            const bool inside = u == 0   ? shrink_corner_inside(pts, i, p)
                                                : u == 1 ? shrink_corner_inside(pts, i + 1, p)
                                                         : shrink_cross(a, b, p) > 0;
                            // On a circle the point straight across is pi / 2, about 1.57, times
                            // as far along the loop as through the middle. That is below the 0.6 *
                            // pi, about 1.88, asked here, so round ends do not count as a narrow
                            // passage.
                            if (!inside || !(along > 0.6 * std::numbers::pi * dist))
                                continue;
                        }
                    }
                    accepted = true;
                    best = dist;
                }
            });
        out.push_back(float(accepted ? std::min(best, r) : r));
    }
    return out;
}

// Loops are resampled first so that long edges have points that can move on their own. A wider gap
// e is tried when the offset splits the island or loses a hole; the island is replaced only by an
// accepted result, so each trial starts from the same shape.
ExPolygons shrink_islands_variably(const ExPolygons& islands, double d) {
    ExPolygons copy = islands;
    if (!(d > 0) || !std::isfinite(d))
        return copy;
    const double trials[] = {d / 2, d, 2 * d + 100};
    for (ExPolygon& island : copy) {
        resample_polygon(island.contour, d / 2, 500000);
        for (Polygon& hole : island.holes)
            resample_polygon(hole, d / 2, 500000);
    }
    for (ExPolygon& island : copy) {
        BoundingBox box = island.contour.extents();
        box.inflate(100);
        if ((double(box.max.x) - box.min.x) * (double(box.max.y) - box.min.y) < 10000000298.023226)
            continue;
        for (size_t t = 0; t < 3; ++t) {
            const double e = trials[t];
            const double r = 2 * (d + e);
            SegmentGrid grid;
            grid.set_box(box);
            grid.build_from_expolygon(island, capped_grid_cell(box, 0.7 * r));
            std::vector<std::vector<float>> distances;
            distances.reserve(island.holes.size() + 1);
            // Index 0 is the contour and j is hole j - 1; wall_clearances compares this index with
            // the grid's contour index, so both orders must agree.
            for (size_t j = 0; j <= island.holes.size(); ++j) {
                const Polygon& loop = j == 0 ? island.contour : island.holes[j - 1];
                const std::vector<float> c =
                    wall_clearances(grid, compute_perimeter_positions(loop), j, loop, d, r);
                // A loop too short to measure stays where it is.
                std::vector<float> inward(loop.points.size(), 0.f);
                // Two facing walls that each move by (c - e) / 2 keep a gap of e. With d = 100 and
                // e = 50, a clearance of 150 moves 50, one of 40 stays and one above 250 moves the
                // full 100. The cap r is 300 here, above e + 2d, so a point that sees no wall gets
                // the full shrink.
                for (size_t k = 0; k < c.size(); ++k)
                    inward[k] = e > c[k]           ? 0.f
                                : c[k] > e + 2 * d ? float(-d)
                                                   : float(-(c[k] - e) / 2);
                distances.push_back(std::move(inward));
            }
            ExPolygons result = offset_inward_per_vertex(island, distances, 2.0);
            if (result.size() == 1 && result.front().holes.size() == island.holes.size()) {
                island = std::move(result.front());
                break;
            }
            // Larger trials hold back more points at narrow places; after the third, an empty
            // result leaves the island with just its added points.
            if (t < 2 || result.empty())
                continue;
            size_t largest = 0;
            for (size_t i = 1; i < result.size(); ++i)
                if (result[i].net_area() > result[largest].net_area())
                    largest = i;
            island = std::move(result[largest]);
        }
    }
    return copy;
}

} // namespace Plyvex
