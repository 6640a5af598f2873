/*
 * Smooths polygon outlines in place by cutting their convex corners. Each polygon is first thinned
 * of near-duplicate points, then its running direction is taken from the signed area, and a second
 * pass writes the cut outline into a new list. The thinning has to come first: it leaves
 * neighbouring points at least merge_distance apart, so the later divisions by an edge length
 * never meet zero.
 */
#include "engine/geometry/CornerSmoothing.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace Plyvex {

namespace {

// 0.01 mm.
constexpr double merge_distance = 10000;

double length(const Point& a, const Point& b) {
    return std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
}

// `from` moved towards `to` by `distance`, rounded to the nearest unit.
Point towards(const Point& from, const Point& to, double distance) {
    // The two points must differ, since their distance is the divisor.
    const double t = distance / length(from, to);
    return Point(int32_t(std::lround(double(from.x) + (double(to.x) - double(from.x)) * t)),
                 int32_t(std::lround(double(from.y) + (double(to.y) - double(from.y)) * t)));
}

void merge_close_points(Points& points) {
    Points kept;
    kept.reserve(points.size());
    for (const Point& p : points)
        if (kept.empty() || length(kept.back(), p) >= merge_distance)
            kept.push_back(p);
    // The list is a closed ring, so its tail is also compared with its first point. The loop
    // repeats because a pop can expose another point that is too near; a single point survives.
    while (kept.size() > 1 && length(kept.back(), kept.front()) < merge_distance)
        kept.pop_back();
    points = std::move(kept);
}

} // namespace

void smooth_polygon_corners(Polygon& polygon, double distance) {
    Points& points = polygon.points;
    merge_close_points(points);
    // The negated comparison also turns away a NaN distance. The merged points stay in place on
    // this return.
    if (points.size() < 3 || !(distance > 0))
        return;
    double twice_area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        twice_area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    // Positive for a counter-clockwise ring. Multiplying each turn by it makes convex corners
    // positive whichever way the ring runs.
    const double orientation = twice_area >= 0 ? 1 : -1;
    Points smoothed;
    smoothed.reserve(points.size() * 2);
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& prev = points[(i + points.size() - 1) % points.size()];
        const Point& corner = points[i];
        const Point& next = points[(i + 1) % points.size()];
        const double turn =
            (double(corner.x) - double(prev.x)) * (double(next.y) - double(corner.y)) -
            (double(corner.y) - double(prev.y)) * (double(next.x) - double(corner.x));
        // Reflex and straight corners stay whole. In a counter-clockwise square of side 100000,
        // the corner (100000, 0) has turn 1e10 and is cut; a distance of 20000 replaces it with
        // (80000, 0) and (100000, 20000).
        if (turn * orientation <= 0) {
            smoothed.push_back(corner);
            continue;
        }
        // Half an edge at most, so that the cuts at both ends of an edge never cross; where
        // they meet, the point is kept once.
        for (const Point& cut :
             {towards(corner, prev, std::min(distance, length(corner, prev) / 2)),
              towards(corner, next, std::min(distance, length(corner, next) / 2))})
            if (smoothed.empty() || smoothed.back() != cut)
                smoothed.push_back(cut);
    }
    // The last corner's second cut and the first corner's first cut share the closing edge, so
    // they can meet at its middle; the loop compares only with the point before.
    if (smoothed.size() > 1 && smoothed.back() == smoothed.front())
        smoothed.pop_back();
    points = std::move(smoothed);
}

Polygons polygons_smooth_corners(Polygons&& polygons, double distance) {
    for (Polygon& polygon : polygons)
        smooth_polygon_corners(polygon, distance);
    polygons.erase(std::remove_if(polygons.begin(), polygons.end(),
                                  [](const Polygon& p) { return p.points.size() < 3; }),
                   polygons.end());
    return std::move(polygons);
}

} // namespace Plyvex
