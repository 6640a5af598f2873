// Outline runs with boxes for nearest-point and inside tests.

#include "engine/support/tree/OutlineRuns.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/geometry/clipper/PathMeasures.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {
namespace {

// Segments per run. The areas searched are mostly small islands of about a
// hundred segments: a search goes through every segment of the runs its boxes
// cannot rule out, so short runs leave few to go through, for three bytes of
// run per point.
constexpr uint32_t run_length = 8;

const Polygon& ring_of(const ExPolygons& areas, uint32_t area, uint32_t which) {
    return which == 0 ? areas[area].contour : areas[area].holes[which - 1];
}

OutlineBox box_of(const Point& a, const Point& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

OutlineBox joined(const OutlineBox& box, const Point& q) {
    return {std::min(box.x0, q.x), std::min(box.y0, q.y), std::max(box.x1, q.x),
            std::max(box.y1, q.y)};
}

// The squared distance from `p` to the box grown by one unit: no nearer than
// any foot on a segment within the box, which rounds towards zero.
double squared_gap(const OutlineBox& box, const Point& p) {
    const int64_t x = p.x, y = p.y;
    const int64_t dx = x < int64_t(box.x0) - 1   ? int64_t(box.x0) - 1 - x
                       : x > int64_t(box.x1) + 1 ? x - int64_t(box.x1) - 1
                                                 : 0;
    const int64_t dy = y < int64_t(box.y0) - 1   ? int64_t(box.y0) - 1 - y
                       : y > int64_t(box.y1) + 1 ? y - int64_t(box.y1) - 1
                                                 : 0;
    return double(dx) * double(dx) + double(dy) * double(dy);
}

// A place in the order of the candidates: the ring, then 0 for its first
// point or the segment's index plus one.
uint64_t place_of(uint32_t ring, uint64_t which) {
    return (uint64_t(ring) << 32) | which;
}

// The nearest candidate so far and its place.
struct Best {
    double distance = std::numeric_limits<double>::max();
    uint64_t place = std::numeric_limits<uint64_t>::max();
    Point point{0, 0};

    void offer(double d, uint64_t at, const Point& q) {
        if (d < distance || (d == distance && at < place)) {
            distance = d;
            place = at;
            point = q;
        }
    }
    // Whether the candidates of a box `gap` away, at `first` or later in
    // the order, hold none that wins.
    bool beyond(double gap, uint64_t first) const {
        return gap > distance || (gap == distance && first > place);
    }
};

} // namespace

OutlineRuns::OutlineRuns(const ExPolygons& areas) {
    for (uint32_t a = 0; a < areas.size(); ++a) {
        for (uint32_t which = 0; which <= areas[a].holes.size(); ++which) {
            const Points& points = ring_of(areas, a, which).points;
            if (points.empty())
                continue;
            Ring ring{box_of(points[0], points[0]), a, which, uint32_t(m_runs.size()), 0};
            // A closed chain of fewer than three points has no segment: its
            // first point alone is a candidate.
            const auto segments = points.size() < 3 ? uint32_t(0) : uint32_t(points.size());
            uint32_t first = 0;
            do {
                const uint32_t end = std::min(first + run_length, segments);
                Run run{box_of(points[first], points[first]), first, end};
                for (uint32_t i = first; i < end; ++i)
                    run.box = joined(run.box, points[i + 1 == points.size() ? 0 : i + 1]);
                m_runs.push_back(run);
                first = end;
            } while (first < segments);
            for (const Point& q : points)
                ring.box = joined(ring.box, q);
            ring.end_run = uint32_t(m_runs.size());
            m_rings.push_back(ring);
        }
    }
}

Point OutlineRuns::closest_point(const ExPolygons& areas, const Point& p) const {
    // The candidates in closest_point_on_expolygons's order: each ring's
    // first point, then the feet on its segments; the first of the nearest
    // wins. The best so far is kept with its place in that order, so that
    // the run nearest by its box can be searched first and bound the rest: a
    // ring or a run whose box lies farther than the best, or as far but
    // wholly after it, holds no candidate that wins.
    Best best;
    const auto points_of = [&](const Ring& ring) -> const Points& {
        return ring_of(areas, ring.area, ring.which).points;
    };
    const auto search_run = [&](uint32_t ring, const Points& points, const Run& run) {
        for (uint32_t i = run.first; i < run.end; ++i) {
            const Point& a = points[i];
            const Point& b = points[i + 1 == points.size() ? 0 : i + 1];
            if (best.beyond(squared_gap(box_of(a, b), p), place_of(ring, i + 1)))
                continue;
            const Point foot = p.foot_on_line(Line(a, b));
            best.offer(squared_distance(foot, p), place_of(ring, i + 1), foot);
        }
    };
    constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    uint32_t nearest_ring = none, nearest_run = none;
    double nearest_gap = std::numeric_limits<double>::max();
    for (uint32_t r = 0; r < m_rings.size(); ++r) {
        if (squared_gap(m_rings[r].box, p) >= nearest_gap)
            continue;
        for (uint32_t k = m_rings[r].first_run; k < m_rings[r].end_run; ++k)
            if (const Run& run = m_runs[k]; run.first != run.end)
                if (const double gap = squared_gap(run.box, p); gap < nearest_gap) {
                    nearest_gap = gap;
                    nearest_ring = r;
                    nearest_run = k;
                }
    }
    if (nearest_run != none)
        search_run(nearest_ring, points_of(m_rings[nearest_ring]), m_runs[nearest_run]);
    for (uint32_t r = 0; r < m_rings.size(); ++r) {
        const Ring& ring = m_rings[r];
        if (best.beyond(squared_gap(ring.box, p), place_of(r, 0)))
            continue;
        const Points& points = points_of(ring);
        best.offer(squared_distance(points.front(), p), place_of(r, 0), points.front());
        for (uint32_t k = ring.first_run; k < ring.end_run; ++k) {
            const Run& run = m_runs[k];
            if (k == nearest_run || run.first == run.end ||
                best.beyond(squared_gap(run.box, p), place_of(r, run.first + 1)))
                continue;
            search_run(r, points, run);
        }
    }
    return best.point;
}

int OutlineRuns::point_in_ring(const ExPolygons& areas, const Ring& ring, const Point& p) const {
    // An edge wholly above, below or left of `p` neither holds it nor
    // crosses its ray, and the walk's answer does not hang on the order of
    // the edges: the runs whose boxes miss the ray are skipped.
    const Points& points = ring_of(areas, ring.area, ring.which).points;
    int inside = 0;
    for (uint32_t k = ring.first_run; k < ring.end_run; ++k) {
        const Run& run = m_runs[k];
        if (run.box.y0 > p.y || run.box.y1 < p.y || run.box.x1 < p.x)
            continue;
        for (uint32_t i = run.first; i < run.end; ++i)
            if (ClipperEngine::point_in_path_step(
                    points[i], points[i + 1 == points.size() ? 0 : i + 1], p, inside))
                return ClipperEngine::on_outline;
    }
    return inside;
}

bool OutlineRuns::contains(const ExPolygons& areas, const Point& p) const {
    return held(areas, p, false);
}

bool OutlineRuns::holds(const ExPolygons& areas, const Point& p) const {
    return held(areas, p, true);
}

bool OutlineRuns::held(const ExPolygons& areas, const Point& p, bool border) const {
    // ExPolygon::contains_point(p, border): inside the contour (or on it,
    // with `border`) and not inside a hole (nor on it, without).
    for (size_t r = 0; r < m_rings.size();) {
        const Ring& contour = m_rings[r];
        size_t end = r + 1;
        while (end < m_rings.size() && m_rings[end].area == contour.area)
            ++end;
        const OutlineBox& box = contour.box;
        // Beyond the contour's box a point is neither inside nor on the border.
        if (contour.which == 0 && p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 &&
            p.y <= box.y1) {
            const int in_contour = point_in_ring(areas, contour, p);
            if (border ? in_contour != 0 : in_contour == 1) {
                bool in_hole = false;
                for (size_t h = r + 1; h < end && !in_hole; ++h) {
                    const int in_ring = point_in_ring(areas, m_rings[h], p);
                    in_hole = border ? in_ring == 1 : in_ring != 0;
                }
                if (!in_hole)
                    return true;
            }
        }
        r = end;
    }
    return false;
}

} // namespace Plyvex
