#pragma once

#include <cstddef>
#include <cstdint>

// Area and point-in-path tests of the clipping engine, generic over the
// point type (only x and y are read).
namespace Plyvex::ClipperEngine {

inline constexpr int on_outline = -1;

// One edge a -> b of the point-in-path walk. Returns true when p lies on the
// edge; otherwise flips inside (0 or 1) when the edge crosses p's ray.
// Differences are taken in 64 bits so that no input can overflow.
template <class P>
inline bool point_in_path_step(const P& a, const P& b, const P& p, int& inside) {
    if (b.y == p.y && (b.x == p.x || (a.y == p.y && ((b.x > p.x) == (a.x < p.x)))))
        return true;
    if ((a.y < p.y) == (b.y < p.y))
        return false;
    if (a.x >= p.x && b.x > p.x) {
        inside = 1 - inside;
        return false;
    }
    if ((a.x >= p.x && b.x <= p.x) || (a.x < p.x && b.x > p.x)) {
        const double d = double(int64_t(a.x) - p.x) * double(int64_t(b.y) - p.y) -
                         double(int64_t(b.x) - p.x) * double(int64_t(a.y) - p.y);
        if (d == 0)
            return true;
        if ((d > 0) == (b.y > a.y))
            inside = 1 - inside;
    }
    return false;
}

// 0 outside, 1 inside, on_outline (-1) on the outline; fewer than three
// points give 0.
template <class P, class PathT>
int point_in_path(const P& p, const PathT& path) {
    const size_t n = path.size();
    if (n < 3)
        return 0;
    int inside = 0;
    for (size_t i = 0; i < n; ++i) {
        if (point_in_path_step(path[i], path[i + 1 == n ? 0 : i + 1], p, inside))
            return on_outline;
    }
    return inside;
}

// Positive for a counter-clockwise path (Y up); 0 below three points.
template <class PathT>
double path_signed_area(const PathT& path) {
    const size_t n = path.size();
    if (n < 3)
        return 0;
    double a = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        a += (double(path[j].x) + double(path[i].x)) * (double(path[j].y) - double(path[i].y));
    return -a * 0.5;
}

} // namespace Plyvex::ClipperEngine
