/*
 * Roughens wall outlines by replacing their points with random ones placed along the segments and
 * shifted sideways. Both entry points walk their outline through fuzz_segment, passing the unused
 * distance from one segment to the next so that spacing continues around corners.
 */
#include "engine/walls/FuzzySkin.hpp"

#include "engine/geometry/Rounding.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// Walks the segment p0 -> p1, calling emit for every random point placed on
// it, and returns what is left of the step into the next segment.
template <class Emit>
double fuzz_segment(const Point& p0, const Point& p1, double left, double thickness,
                    double point_distance, FuzzySkinRandom& random, Emit&& emit) {
    // Steps run from 0.75 to 1.25 times point_distance, for example 0.6 to 1.0 mm for 0.8 mm.
    const double min_step = 0.75 * point_distance;
    const Vec2d v = (p1 - p0).to_vec2d();
    const double len = v.norm();
    while (left < len) {
        const double r = random.next();
        Vec2d n(-v.y(), v.x());
        if (n.norm() > 0)
            n.normalize();
        // Maps the random value to a sideways shift between -thickness and +thickness.
        const double o = r * 2 * thickness / FuzzySkinRandom::max - thickness;
        const Vec2d shift = n * o + v * (left / len);
        emit(p0 + Point(round_toward_zero(shift.x()), round_toward_zero(shift.y())));
        left += random.next() * (point_distance / 2) / FuzzySkinRandom::max + min_step;
    }
    // If the next point would fall at 5.2 on a segment of length 5, the next segment starts with
    // 0.2.
    return left - len;
}

} // namespace

void fuzzify_wall_polygon(Polygon& polygon, double thickness, double point_distance) {
    Points& points = polygon.points;
    if (points.size() < 2 || !(point_distance > 0))
        return;
    FuzzySkinRandom random(points.front());
    double left = random.next() * (0.75 * point_distance / 2) / FuzzySkinRandom::max;
    Points out;
    // Starting at the last point makes the closing segment the first one walked.
    Point p0 = points.back();
    for (const Point& p1 : points) {
        left = fuzz_segment(p0, p1, left, thickness, point_distance, random,
                            [&out](const Point& p) { out.push_back(p); });
        p0 = p1;
    }
    // Padded with the second-to-last point; a two-point outline only once.
    while (out.size() < 3) {
        out.push_back(points[points.size() - 2]);
        if (points.size() == 2)
            break;
    }
    if (out.size() >= 3)
        points = std::move(out);
}

void fuzzify_wall_line(Arachne::ExtrusionLine& line, double thickness, double point_distance) {
    using Arachne::ExtrusionJunction;
    std::vector<ExtrusionJunction>& junctions = line.junctions;
    if (junctions.size() < 2 || !(point_distance > 0))
        return;
    FuzzySkinRandom random(junctions.front().point);
    double left = random.next() * (0.75 * point_distance / 2) / FuzzySkinRandom::max;
    std::vector<ExtrusionJunction> out;
    Point p0 = junctions.front().point;
    for (const ExtrusionJunction& j : junctions) {
        // Keeps the first junction and copies zero-length steps unchanged.
        if (j.point == p0) {
            out.push_back(j);
            continue;
        }
        left = fuzz_segment(
            p0, j.point, left, thickness, point_distance, random,
            [&out, &j](const Point& p) { out.emplace_back(p, j.width, j.wall_index); });
        p0 = j.point;
    }
    while (out.size() < 3) {
        out.push_back(junctions[junctions.size() - 2]);
        if (junctions.size() == 2)
            break;
    }
    // A closed line must stay closed after its points have moved, so its start is set onto the new
    // end.
    if (junctions.front().point == junctions.back().point)
        out.front().point = out.back().point;
    if (out.size() > 2)
        junctions = std::move(out);
}

} // namespace Plyvex
