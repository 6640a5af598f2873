#include "engine/geometry/NearestEdgeDistance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

// Edges per run: a run's box test costs about as much as two edges.
constexpr uint32_t run_edges = 16;

// The squared distance from p to the edge from v to b, with the edge's own
// parameter clamped to its ends.
double edge_squared(const Point& v, const Point& b, const Point& p) {
    const double ex = double(b.x) - v.x, ey = double(b.y) - v.y;
    const double px = double(p.x) - v.x, py = double(p.y) - v.y;
    const double e2 = ex * ex + ey * ey;
    const double t = e2 > 0 ? std::clamp((px * ex + py * ey) / e2, 0., 1.) : 0.;
    const double dx = px - t * ex, dy = py - t * ey;
    return dx * dx + dy * dy;
}

} // namespace

NearestEdgeDistance::NearestEdgeDistance(const ExPolygon& area) {
    const auto add = [&](const Polygon& polygon) {
        const Points& pts = polygon.points;
        const auto n = uint32_t(pts.size());
        for (uint32_t first = 0; first < n; first += run_edges) {
            Run run;
            run.polygon = &polygon;
            run.first = first;
            run.count = std::min(run_edges, n - first);
            // The run's edges end at the point after its last one.
            const uint32_t last = first + run.count == n ? 0 : first + run.count;
            run.min_x = run.max_x = pts[last].x;
            run.min_y = run.max_y = pts[last].y;
            for (uint32_t i = first; i < first + run.count; ++i) {
                run.min_x = std::min(run.min_x, pts[i].x);
                run.max_x = std::max(run.max_x, pts[i].x);
                run.min_y = std::min(run.min_y, pts[i].y);
                run.max_y = std::max(run.max_y, pts[i].y);
            }
            m_runs.push_back(run);
        }
    };
    add(area.contour);
    for (const Polygon& hole : area.holes)
        add(hole);
}

double NearestEdgeDistance::run_squared(const Run& run, const Point& p, double best) {
    const Points& pts = run.polygon->points;
    const size_t n = pts.size();
    for (size_t i = run.first; i < run.first + run.count; ++i)
        best = std::min(best, edge_squared(pts[i], pts[i + 1 == n ? 0 : i + 1], p));
    return best;
}

double NearestEdgeDistance::squared(const Point& p) const {
    return squared_between(p, 0, std::numeric_limits<double>::max());
}

double NearestEdgeDistance::squared_between(const Point& p, double low, double high) const {
    // The squared distance from p to each run's box, which no edge of the
    // run comes nearer than; the nearest run is measured first.
    const auto box_squared = [&](const Run& run) {
        const int64_t gx =
            std::max({int64_t(run.min_x) - p.x, int64_t(p.x) - run.max_x, int64_t(0)});
        const int64_t gy =
            std::max({int64_t(run.min_y) - p.y, int64_t(p.y) - run.max_y, int64_t(0)});
        return double(gx) * double(gx) + double(gy) * double(gy);
    };
    double best = std::numeric_limits<double>::max();
    if (m_runs.empty())
        return best;
    size_t nearest = 0;
    double nearest_box = std::numeric_limits<double>::max();
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const double d = box_squared(m_runs[r]);
        if (d < nearest_box) {
            nearest_box = d;
            nearest = r;
        }
    }
    // A run is passed over only when its box lies a unit farther than the
    // best edge (or the high bound): an edge's computed distance strays from
    // the true one by far less, so none of the run's edges could have come
    // out nearer.
    const auto reach_of = [](double squared) { return std::sqrt(squared) + 1; };
    double reach = reach_of(high);
    if (nearest_box > reach * reach)
        return best;
    best = run_squared(m_runs[nearest], p, best);
    if (best < low)
        return best;
    reach = std::min(reach, reach_of(best));
    for (size_t r = 0; r < m_runs.size(); ++r) {
        if (r == nearest || box_squared(m_runs[r]) > reach * reach)
            continue;
        const double d = run_squared(m_runs[r], p, best);
        if (d < best) {
            best = d;
            if (best < low)
                return best;
            reach = std::min(reach, reach_of(best));
        }
    }
    return best;
}

} // namespace Plyvex
