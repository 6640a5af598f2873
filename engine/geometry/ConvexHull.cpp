#include "engine/geometry/ConvexHull.hpp"

#include <algorithm>
#include <cstdint>

namespace Plyvex {

namespace {

// Positive when p lies left of the direction a -> b.
int64_t turn(const Point& a, const Point& b, const Point& p) {
    return (int64_t(b.x) - a.x) * (int64_t(p.y) - a.y) -
           (int64_t(b.y) - a.y) * (int64_t(p.x) - a.x);
}

} // namespace

Polygon convex_hull_of_points(Points points) {
    // Andrew's monotone chain; points are ordered by x, then y.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const size_t n = points.size();
    Polygon hull;
    if (n < 3)
        return hull;
    Points& out = hull.points;
    out.resize(2 * n);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && turn(out[k - 2], out[k - 1], points[i]) <= 0)
            --k;
        out[k++] = points[i];
    }
    for (size_t i = n - 1, t = k + 1; i-- > 0;) {
        while (k >= t && turn(out[k - 2], out[k - 1], points[i]) <= 0)
            --k;
        out[k++] = points[i];
    }
    // The last point repeats the first.
    out.resize(k - 1);
    return hull;
}

Polygon convex_hull_of_polygons(const Polygons& polygons) {
    Points points;
    size_t total = 0;
    for (const Polygon& p : polygons)
        total += p.points.size();
    points.reserve(total);
    for (const Polygon& p : polygons)
        points.insert(points.end(), p.points.begin(), p.points.end());
    return convex_hull_of_points(std::move(points));
}

} // namespace Plyvex
