/*
 * Proves that an area lies near some edges by looking at its vertices only. It bounds how far an
 * inner point can be from the area's outline, gathers the edges around the area's box, and then
 * wants an edge close enough to each vertex of the contour and the holes.
 */
#include "engine/geometry/ops/WithinReach.hpp"

#include "engine/geometry/SegmentDistance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Plyvex {

bool within_reach(const ExPolygon& area, const Polygons& outlines, const BoundingBoxes& boxes,
                  double reach) {
    // Written as a negation so that a NaN reach is refused too.
    if (area.contour.points.size() < 3 || !(reach > 0))
        return false;
    // The largest disk inside the area is no larger than its contour, of
    // either orientation.
    const double inner = std::sqrt(std::abs(area.contour.signed_area()) / std::numbers::pi);
    if (inner >= reach)
        return false;
    BoundingBox near(area.contour.points);
    near.inflate(reach + 1);
    // The edges that may lie within the reach of a vertex.
    std::vector<std::pair<Point, Point>> edges;
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (!boxes_overlap(boxes[i], near))
            continue;
        const Points& points = outlines[i].points;
        for (size_t k = 0; k < points.size(); ++k) {
            const Point& a = points[k];
            const Point& b = points[k + 1 == points.size() ? 0 : k + 1];
            if (std::max(a.x, b.x) >= near.min.x && std::min(a.x, b.x) <= near.max.x &&
                std::max(a.y, b.y) >= near.min.y && std::min(a.y, b.y) <= near.max.y)
                edges.emplace_back(a, b);
        }
    }
    // edge_within reads edges[last] before it loops, so the list must not be empty.
    if (edges.empty())
        return false;
    // Neighbouring vertices mostly find their edge where the last one did.
    size_t last = 0;
    const auto edge_within = [&](const Point& p, double d) {
        const double d2 = d * d;
        if (point_segment_sq_distance(p, edges[last].first, edges[last].second) <= d2)
            return true;
        for (size_t e = 0; e < edges.size(); ++e)
            if (point_segment_sq_distance(p, edges[e].first, edges[e].second) <= d2) {
                last = e;
                return true;
            }
        return false;
    };
    const auto ring_within = [&](const Polygon& ring) {
        const Points& points = ring.points;
        const size_t n = points.size();
        for (size_t k = 0; k < n; ++k) {
            const Point& p = points[k];
            const double before = std::sqrt(squared_distance(p, points[k == 0 ? n - 1 : k - 1]));
            const double after = std::sqrt(squared_distance(p, points[k + 1 == n ? 0 : k + 1]));
            // What remains of the reach for the step from vertex to edge. A 100 by 100 square has
            // inner = 56.4 and half edges of 50, so a reach of 200 leaves 93.6.
            const double left = reach - inner - 0.5 * std::max(before, after);
            // The sign is tested first because edge_within squares the distance and would take -5
            // for 5.
            if (left < 0 || !edge_within(p, left))
                return false;
        }
        return true;
    };
    return ring_within(area.contour) &&
           std::all_of(area.holes.begin(), area.holes.end(), ring_within);
}

} // namespace Plyvex
