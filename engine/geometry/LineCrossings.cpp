/*
 * Walks the closed ring edge by edge and interpolates linearly wherever an edge passes the line.
 */
#include "engine/geometry/LineCrossings.hpp"

namespace Plyvex {

void append_line_crossings(const Polygon& ring, double at, bool across_y,
                           std::vector<double>& out) {
    const Points& points = ring.points;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        const double au = across_y ? a.y : a.x, bu = across_y ? b.y : b.x;
        // Skips edges parallel to the line, so bu - au is never zero below. A vertex on the line
        // is not counted twice.
        if ((au > at) == (bu > at))
            continue;
        const double av = across_y ? a.x : a.y, bv = across_y ? b.x : b.y;
        out.push_back(av + (bv - av) * (at - au) / (bu - au));
    }
}

} // namespace Plyvex
