// A witness point for a shrink leaving area.

#include "engine/support/layered/ShrinkWitness.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/SegmentDistance.hpp"

#include <cmath>
#include <vector>

namespace Plyvex {

void stepped_in_points(const Polygon& ring, std::span<const double> distances, Points& out) {
    const size_t n = ring.points.size();
    if (n < 3)
        return;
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
        return;
    const Point& a = ring.points[longest];
    const Point& b = ring.points[(longest + 1) % n];
    const double length = std::sqrt(longest_sq);
    // The left-hand normal of the edge: inwards on a counter-clockwise ring.
    const double nx = -double(b.y - a.y) / length, ny = double(b.x - a.x) / length;
    const double mx = 0.5 * (double(a.x) + double(b.x)), my = 0.5 * (double(a.y) + double(b.y));
    for (const double t : distances)
        out.emplace_back(int32_t(std::lround(mx + nx * t)), int32_t(std::lround(my + ny * t)));
}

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
    const double steps[] = {1.25 * clearance, 2.5 * clearance, 5. * clearance, 10. * clearance};
    Points points;
    for (size_t r = 0; r < outlines.size() && tries > 0; ++r) {
        if (signs[r] < 0)
            continue;
        points.clear();
        stepped_in_points(outlines[r], steps, points);
        for (const Point& p : points) {
            --tries;
            if (survives(p))
                return true;
        }
    }
    return false;
}

} // namespace Plyvex
