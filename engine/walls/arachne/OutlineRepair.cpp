/*
 * Provides independent in-place passes over polygon rings, each treating the points as cyclic, so
 * the last vertex is judged against the first. Most vertex passes build a new point list and swap
 * it in, while pushApartNearContacts edits coordinates directly, and later tests see the moved
 * points. Cross products and squared lengths are taken in 64 bits, since products of 32-bit
 * coordinates would overflow.
 */
#include "engine/walls/arachne/OutlineRepair.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/walls/arachne/CellGrid.hpp"
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::Arachne {

namespace {

int64_t cross64(const Point& a, const Point& b) {
    return int64_t(a.x) * b.y - int64_t(a.y) * b.x;
}

int64_t squared_length64(const Point& a, const Point& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return dx * dx + dy * dy;
}

// m between l and n turns back exactly (or has a zero-length side).
bool is_reversal(const Point& l, const Point& m, const Point& n) {
    const int64_t ax = int64_t(m.x) - l.x, ay = int64_t(m.y) - l.y;
    const int64_t bx = int64_t(n.x) - m.x, by = int64_t(n.y) - m.y;
    const auto la = int64_t(std::sqrt(double(ax * ax + ay * ay)));
    const auto lb = int64_t(std::sqrt(double(bx * bx + by * by)));
    return ax * bx + ay * by + la * lb == 0;
}

} // namespace

// Walks the ring once, comparing each vertex with the last kept one (previous) and the one that
// follows. Dropped vertices leave their area in accumulated, so a run of small removals is judged
// by its total and cannot drift unnoticed.
void simplifyPolygon(Polygon& polygon, int64_t smallest_segment_sq, int64_t allowed_error_sq) {
    const Points& pts = polygon.points;
    const size_t n = pts.size();
    if (n < 3) {
        polygon.points.clear();
        return;
    }
    if (n == 3)
        return;
    Points result;
    result.reserve(n);
    // The walk starts at pts[0], so the two vertices before it come from the end of the ring,
    // before it is known whether they will be kept.
    Point previous = pts[n - 1];
    Point previous_previous = pts[n - 2];
    int64_t accumulated = cross64(pts[n - 1], pts[0]);
    for (size_t i = 1; i <= n; ++i) {
        Point current = pts[i - 1];
        // The last vertex closes onto the first kept one, as pts[0] itself may have been dropped;
        // with fewer than two kept, pts[0] serves.
        const Point next = i < n ? pts[i] : (result.size() >= 2 ? result.front() : pts[0]);
        const int64_t removed = cross64(current, next);
        accumulated += removed;
        const int64_t length2 = squared_length64(previous, current);
        // Segments under 5000 units go whatever the caller's bounds are. Since accumulated is not
        // reset, their area still counts at the next vertex.
        if (length2 < 25000000)
            continue;
        const int64_t base2 = squared_length64(previous, next);
        // previous and next coincide, so current is only the tip of a spike; leaving here also
        // keeps base2 from being a zero divisor below.
        if (base2 == 0)
            continue;
        // Closing the shoelace sum from next back to previous gives twice the area cut off, and
        // dividing by the base gives a height. For (0,0), (10000,3000), (20000,0) the sum is
        // -60000000 and the base 20000, so the height is 3000 and the middle vertex is dropped as
        // nearly collinear.
        const double area = double(accumulated + cross64(next, previous));
        const auto height2 = int64_t(area * area / double(base2));
        if (height2 <= 25000000 &&
            std::sqrt(distance_to_line_squared(current, previous, next).first) <= 5000.0)
            continue;
        if (length2 < smallest_segment_sq && height2 <= allowed_error_sq) {
            // Dropping current is accepted only if the following segment is at most twice the
            // smallest length; a longer one would be visibly tilted, so the corner is rebuilt
            // instead.
            if (squared_length64(current, next) <= 4 * smallest_segment_sq)
                continue;
            Point x;
            // Extends the edge before previous and the edge after current to their crossing x,
            // which replaces the short segment while both edges keep their direction. If there is
            // no crossing or x is too far off, current is kept as it is.
            if (Line(previous_previous, previous)
                    .infinite_intersection_point(Line(current, next), x) &&
                distance_to_line_squared(x, previous, current).first <= double(allowed_error_sq) &&
                squared_length64(x, previous) <= smallest_segment_sq &&
                squared_length64(x, next) <= smallest_segment_sq) {
                current = x;
                // x stands for previous as well, so previous leaves the result and the vertex
                // before it takes over. With an empty result, previous is still the ring's last
                // point and there is nothing to pop.
                if (!result.empty()) {
                    result.pop_back();
                    previous = previous_previous;
                }
            }
        }
        // The cross product of current and next opens the sum for the next vertex, which starts
        // without the area of earlier removals.
        accumulated = removed;
        previous_previous = previous;
        previous = current;
        result.push_back(current);
    }
    polygon.points = std::move(result);
}

void pushApartNearContacts(int32_t epsilon, Polygons& polygons) {
    if (epsilon < 1)
        return;
    const SegmentBucketGrid grid(polygons, 2000000);
    const int64_t half = (int64_t(epsilon) + 1) / 2;
    // The push stays 2 units short of half, with a minimum of 2: epsilon 100 gives half 50 and
    // move 48, epsilon 6 gives half 3 and move 2.
    const int64_t move = half < 5 ? 2 : half - 2;
    const double half2 = double(half * half);
    for (size_t i = 0; i < polygons.size(); ++i) {
        Points& ring = polygons[i].points;
        for (size_t j = 0; j < ring.size(); ++j) {
            Point& p = ring[j];
            // The cells are those near p before any push; each edge is
            // measured against p as the pushes before left it.
            grid.nearby(p, epsilon, [&](const PolygonEdgeIndex& edge) {
                const Points& other_ring = polygons[edge.polygon].points;
                const size_t m = edge.point;
                const size_t m_next = m + 1 == other_ring.size() ? 0 : m + 1;
                // The two edges that meet at p are always at distance 0 and must not push it.
                if (edge.polygon == i && (j == m || j == m_next))
                    return true;
                const Point a = other_ring[m], b = other_ring[m_next];
                // Farther than half from the edge's box along an axis is
                // farther from the edge: most edges of the cells go here.
                if (int64_t(p.x) + half < std::min(a.x, b.x) ||
                    int64_t(p.x) - half > std::max(a.x, b.x) ||
                    int64_t(p.y) + half < std::min(a.y, b.y) ||
                    int64_t(p.y) - half > std::max(a.y, b.y))
                    return true;
                Point c;
                if (line_foot_point_sq_distance(Line(a, b), p, c) > half2)
                    return true;
                const Point other = ring[j + 1 == ring.size() ? 0 : j + 1];
                // The side comes from the vertex after p, because p itself may lie on the edge.
                // For an edge from (0,0) to (100,0) and a following vertex (50,40), the side is
                // left and p moves by +move in y.
                const bool left = cross64(b - a, other - a) > 0;
                const int64_t vx = left ? int64_t(b.x) - a.x : int64_t(a.x) - b.x;
                const int64_t vy = left ? int64_t(b.y) - a.y : int64_t(a.y) - b.y;
                const auto len = int64_t(std::sqrt(double(vx * vx + vy * vy)));
                // Zero-length edges have no side to move away from.
                if (len == 0)
                    return true;
                p.x = int32_t(p.x + (-vy * move) / len);
                p.y = int32_t(p.y + (vx * move) / len);
                return true;
            });
        }
    }
}

void dropReversalVertices(Polygons& polygons) {
    for (size_t k = 0; k < polygons.size();) {
        const Points& pts = polygons[k].points;
        Points result;
        bool changed = false;
        for (size_t idx = 0; idx < pts.size(); ++idx) {
            const bool last_index = idx + 1 == pts.size();
            // With nothing kept there is no front vertex to close onto.
            if (last_index && result.empty())
                break;
            const Point last = result.empty() ? pts.back() : result.back();
            const Point next = last_index ? result.front() : pts[idx + 1];
            // Going (0,0), (10,0), (4,0), the dot product -60 and the length product 60 cancel, so
            // the middle vertex goes. Its removal gives earlier kept vertices a new neighbour,
            // hence the loop that tests them again.
            if (is_reversal(last, pts[idx], next)) {
                changed = true;
                while (result.size() > 1 &&
                       is_reversal(result[result.size() - 2], result.back(), next))
                    result.pop_back();
            } else {
                result.push_back(pts[idx]);
            }
        }
        if (changed) {
            if (result.size() > 2) {
                polygons[k].points = std::move(result);
            } else {
                polygons.erase(polygons.begin() + std::ptrdiff_t(k));
                // After the erase, k already names the following polygon.
                continue;
            }
        }
        ++k;
    }
}

// Works in rounds until a full round removes nothing. Within a round, later passes look only at
// vertices flagged in examine, those whose predecessor was just removed.
void dropStraightVertices(Polygon& polygon, double max_deviation) {
    Points& pts = polygon.points;
    const float pi_f = 3.1415927f;
    for (bool removed_any = true; removed_any;) {
        removed_any = false;
        std::vector<bool> examine(pts.size(), true);
        for (bool another = true; another;) {
            another = false;
            if (pts.size() <= 3)
                return;
            Points fresh;
            std::vector<bool> skip;
            fresh.reserve(pts.size());
            const size_t n = pts.size();
            for (size_t d = 0; d < n; ++d) {
                if (!examine[d]) {
                    fresh.push_back(pts[d]);
                    skip.push_back(false);
                    continue;
                }
                // The first kept vertex is itself waiting for a new test, so the last one is put
                // off to the next pass along with it.
                if (d + 1 == n && !skip.empty() && skip.front()) {
                    another = true;
                    skip.push_back(true);
                    fresh.push_back(pts[d]);
                    break;
                }
                const Point u = pts[d == 0 ? n - 1 : d - 1] - pts[d];
                const Point w = pts[d + 1 == n ? 0 : d + 1] - pts[d];
                const int64_t c = cross64(u, w);
                double angle = 0;
                if (c != 0) {
                    angle = -std::atan2(double(c), double(int64_t(u.x) * w.x + int64_t(u.y) * w.y));
                    if (angle < 0)
                        angle += 2 * std::numbers::pi;
                    // Folding by pi brings straight and reversed vertices to either end of the
                    // range, so one test covers both. With max_deviation 0.02, a bend of 0.01
                    // yields about 3.13 or 0.01 depending on its direction, and both are dropped.
                    if (angle >= double(pi_f))
                        angle -= double(pi_f);
                }
                if (max_deviation < angle && angle < std::numbers::pi - max_deviation) {
                    fresh.push_back(pts[d]);
                    skip.push_back(false);
                } else if (d + 1 != n) {
                    // The following vertex is kept untested, as its predecessor has just gone; it
                    // is flagged for the next pass. This prevents a whole gentle curve from
                    // vanishing in one sweep.
                    removed_any = true;
                    another = true;
                    skip.push_back(true);
                    fresh.push_back(pts[d + 1]);
                    ++d;
                } else {
                    removed_any = true;
                }
            }
            pts = std::move(fresh);
            examine = std::move(skip);
        }
    }
}

void dropSmallAreas(Polygons& polygons, double min_area, bool remove_holes) {
    auto area_of = [](const Polygon& p) { return p.signed_area(); };
    size_t end = polygons.size();
    if (remove_holes) {
        for (size_t i = 0; i < end;) {
            if (std::fabs(area_of(polygons[i])) < min_area) {
                // The last polygon fills the gap, so order is not preserved; the check avoids
                // moving a polygon onto itself.
                if (i + 1 != end)
                    polygons[i] = std::move(polygons[end - 1]);
                --end;
            } else {
                ++i;
            }
        }
        polygons.resize(end);
        return;
    }
    Polygons removed_outlines;
    std::vector<size_t> small_holes;
    for (size_t i = 0; i < end;) {
        const double area = area_of(polygons[i]);
        // Non-negative area marks an outline, zero included. An area equal to min_area stays.
        if (std::fabs(area) < min_area && area >= 0) {
            removed_outlines.push_back(polygons[i]);
            if (i + 1 == end) {
                --end;
                break;
            }
            std::swap(polygons[i], polygons[end - 1]);
            --end;
        } else {
            if (std::fabs(area) < min_area)
                small_holes.push_back(i);
            ++i;
        }
    }
    std::vector<bool> drop(end, false);
    for (auto it = small_holes.rbegin(); it != small_holes.rend(); ++it) {
        const Point first = polygons[*it].points.empty() ? Point() : polygons[*it].points.front();
        for (const Polygon& outline : removed_outlines)
            if (outline.contains_point(first, true)) {
                drop[*it] = true;
                break;
            }
    }
    Polygons kept;
    kept.reserve(end);
    for (size_t i = 0; i < end; ++i)
        if (!drop[i])
            kept.push_back(std::move(polygons[i]));
    polygons = std::move(kept);
}

} // namespace Plyvex::Arachne
