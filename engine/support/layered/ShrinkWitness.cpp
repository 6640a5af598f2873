// A witness point for a shrink leaving area.

#include "engine/support/layered/ShrinkWitness.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/SegmentDistance.hpp"

#include <cmath>
#include <vector>

namespace Plyvex {

// A point inside the outlines and farther than four depths from every edge
// survives the shrink. A few points stepped in from the longest edges of the
// first contours are tried.
bool shrink_surely_leaves_area(const Polygons& outlines, float depth) {
    const double clearance = 4. * double(depth) + 1000.;
    std::vector<BoundingBox> boxes;
    std::vector<int> signs;
    boxes.reserve(outlines.size());
    signs.reserve(outlines.size());
    for (const Polygon& ring : outlines) {
        boxes.emplace_back(ring.points);
        boxes.back().inflate(clearance);
        signs.push_back(ring.signed_area() > 0 ? 1 : -1);
    }
    const auto survives = [&](const Point& x) {
        int winding = 0;
        for (size_t r = 0; r < outlines.size(); ++r) {
            // A ring whose grown box misses the point neither holds it nor comes near it.
            if (!boxes_overlap(boxes[r], BoundingBox(x, x)))
                continue;
            const Points& points = outlines[r].points;
            for (size_t k = 0, n = points.size(); k < n; ++k)
                if (point_segment_sq_distance(x, points[k], points[(k + 1) % n]) <=
                    clearance * clearance)
                    return false;
            if (outlines[r].contains_point(x, false))
                winding += signs[r];
        }
        return winding > 0;
    };
    // Each try costs a pass over the edges: a handful, then the shrink.
    int tries = 12;
    for (size_t r = 0; r < outlines.size() && tries > 0; ++r) {
        const Polygon& ring = outlines[r];
        const size_t n = ring.points.size();
        if (n < 3 || signs[r] < 0)
            continue;
        size_t longest = 0;
        double longest_sq = 0;
        for (size_t k = 0; k < n; ++k) {
            const double d = squared_distance(ring.points[k], ring.points[(k + 1) % n]);
            if (d > longest_sq) {
                longest_sq = d;
                longest = k;
            }
        }
        if (!(longest_sq > 0))
            continue;
        const Point& a = ring.points[longest];
        const Point& b = ring.points[(longest + 1) % n];
        const double length = std::sqrt(longest_sq);
        // Counter-clockwise: the inside lies to the left of each edge.
        const double nx = -double(b.y - a.y) / length, ny = double(b.x - a.x) / length;
        const double mx = 0.5 * (double(a.x) + double(b.x)), my = 0.5 * (double(a.y) + double(b.y));
        for (double step : {1.25, 2.5, 5., 10.}) {
            --tries;
            const double t = step * clearance;
            if (survives(
                    Point(int32_t(std::lround(mx + nx * t)), int32_t(std::lround(my + ny * t)))))
                return true;
        }
    }
    return false;
}

} // namespace Plyvex
