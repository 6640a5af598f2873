// Outline runs with boxes for nearest-point and inside tests.

#include "engine/support/tree/OutlineRuns.hpp"

#include "engine/geometry/Line.hpp"

#include <algorithm>
#include <limits>

namespace Plyvex {
namespace {

// Segments per run: a box per run costs about a byte per point.
constexpr uint32_t run_length = 32;

const Polygon& ring_of(const ExPolygons& areas, uint32_t area, uint32_t which) {
    return which == 0 ? areas[area].contour : areas[area].holes[which - 1];
}

// The squared distance from `p` to the box grown by one unit: no nearer than
// any foot on a segment within the box, which rounds towards zero.
double squared_gap(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Point& p) {
    const int64_t dx = std::max({int64_t(x0) - 1 - p.x, int64_t(p.x) - x1 - 1, int64_t(0)});
    const int64_t dy = std::max({int64_t(y0) - 1 - p.y, int64_t(p.y) - y1 - 1, int64_t(0)});
    return double(dx) * double(dx) + double(dy) * double(dy);
}

} // namespace

OutlineRuns::OutlineRuns(const ExPolygons& areas) {
    for (uint32_t a = 0; a < areas.size(); ++a) {
        const Points& contour = areas[a].contour.points;
        Box box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
        for (const Point& q : contour)
            box = {std::min(box.x0, q.x), std::min(box.y0, q.y), std::max(box.x1, q.x),
                   std::max(box.y1, q.y)};
        m_contour_boxes.push_back(box);
        for (uint32_t which = 0; which <= areas[a].holes.size(); ++which) {
            const Points& points = ring_of(areas, a, which).points;
            if (points.empty())
                continue;
            const auto ring = uint32_t(m_rings.size());
            m_rings.push_back({a, which});
            // A closed chain of fewer than three points has no segment: its
            // first point alone is a candidate.
            const auto segments = points.size() < 3 ? uint32_t(0) : uint32_t(points.size());
            uint32_t first = 0;
            do {
                const uint32_t end = std::min(first + run_length, segments);
                Run run{{points[first].x, points[first].y, points[first].x, points[first].y},
                        ring,
                        first,
                        end};
                for (uint32_t i = first; i < end; ++i) {
                    const Point& q = points[i + 1 == points.size() ? 0 : i + 1];
                    run.box = {std::min(run.box.x0, q.x), std::min(run.box.y0, q.y),
                               std::max(run.box.x1, q.x), std::max(run.box.y1, q.y)};
                }
                m_runs.push_back(run);
                first = end;
            } while (first < segments);
        }
    }
}

Point OutlineRuns::closest_point(const ExPolygons& areas, const Point& p) const {
    // The candidates in closest_point_on_expolygons's order (each ring's
    // first point, then the feet on its segments), the first of the nearest
    // kept; a run whose box lies no nearer than the best so far holds none
    // nearer.
    Point best_point(0, 0);
    double best = std::numeric_limits<double>::max();
    uint32_t ring = std::numeric_limits<uint32_t>::max();
    const Points* points = nullptr;
    for (const Run& run : m_runs) {
        if (run.ring != ring) {
            ring = run.ring;
            points = &ring_of(areas, m_rings[ring].area, m_rings[ring].which).points;
            if (const double d = squared_distance(points->front(), p); d < best) {
                best = d;
                best_point = points->front();
            }
        }
        if (run.first == run.end ||
            squared_gap(run.box.x0, run.box.y0, run.box.x1, run.box.y1, p) >= best)
            continue;
        for (uint32_t i = run.first; i < run.end; ++i) {
            const Point foot =
                p.foot_on_line(Line((*points)[i], (*points)[i + 1 == points->size() ? 0 : i + 1]));
            if (const double d = squared_distance(foot, p); d < best) {
                best = d;
                best_point = foot;
            }
        }
    }
    return best_point;
}

bool OutlineRuns::contains(const ExPolygons& areas, const Point& p) const {
    for (size_t a = 0; a < areas.size(); ++a) {
        const Box& box = m_contour_boxes[a];
        // Beyond the contour's box a point is neither inside nor on the border.
        if (p.x < box.x0 || p.x > box.x1 || p.y < box.y0 || p.y > box.y1)
            continue;
        if (areas[a].contains_point(p, false))
            return true;
    }
    return false;
}

} // namespace Plyvex
