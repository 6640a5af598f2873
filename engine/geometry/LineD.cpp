/*
 * Projects points onto double-precision segments, and converts the integer outlines of ExPolygons
 * into such segments.
 */
#include "engine/geometry/LineD.hpp"

namespace Plyvex {

double segmentd_foot_point_sq_distance(const LineD& line, const Vec2d& p, Vec2d& foot) {
    const Vec2d d = line.b - line.a;
    const double length2 = d.squaredNorm();
    // The zero-length case avoids dividing by zero. For (0,0)-(10,0) and p (3,4), t is 0.3, the
    // foot is (3,0) and the squared distance 16.
    const double t = length2 == 0 ? 0 : (p - line.a).dot(d) / length2;
    if (t <= 0)
        foot = line.a;
    else if (t >= 1)
        foot = line.b;
    else
        foot = line.a + t * d;
    return (p - foot).squaredNorm();
}

LinesD expolygons_to_linesf(const ExPolygons& expolygons) {
    // A closed ring has as many edges as points, so the point total reserves exactly the room
    // needed.
    size_t count = 0;
    for (const ExPolygon& expolygon : expolygons) {
        count += expolygon.contour.points.size();
        for (const Polygon& hole : expolygon.holes)
            count += hole.points.size();
    }
    LinesD lines;
    lines.reserve(count);
    auto add = [&lines](const Polygon& polygon) {
        const Points& points = polygon.points;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            // The last point connects back to the first; a ring of one point yields a zero-length
            // segment.
            const Point& b = points[i + 1 == points.size() ? 0 : i + 1];
            lines.emplace_back(Vec2d(double(a.x) * 1e-6, double(a.y) * 1e-6),
                               Vec2d(double(b.x) * 1e-6, double(b.y) * 1e-6));
        }
    };
    for (const ExPolygon& expolygon : expolygons) {
        add(expolygon.contour);
        for (const Polygon& hole : expolygon.holes)
            add(hole);
    }
    return lines;
}

} // namespace Plyvex
