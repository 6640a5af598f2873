/*
 * Converts contours between floating-point coordinates and Clipper's integer ones, at 1000000
 * integer steps per unit, and thins integer paths by recursive splitting at the farthest point.
 * Both conversions size their result first, so parallel tasks write separate elements without
 * locking. Tolerances for thinning are in the integer units: 1000 means 0.001 of a contour unit.
 */
#include "facetweave/ContourPath.h"

#include "facetweave/ClipperCoordinate.h"

#include <cmath>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace facetweave {

ClipperLib::Path contour_to_path(const Contour& contour) {
    ClipperLib::Path path(contour.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, contour.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              path[i].X = clampedCoordinate(contour[i][0] * 1000000.0);
                              path[i].Y = clampedCoordinate(contour[i][1] * 1000000.0);
                          }
                      });
    return path;
}

Contour path_to_contour(const ClipperLib::Path& path) {
    Contour contour(path.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, path.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              contour[i] = trimesh::dvec2(double(path[i].X) * 0.000001,
                                                          double(path[i].Y) * 0.000001);
                          }
                      });
    return contour;
}

namespace {

// Measures to the infinite line through a and b, as cross product over length: for a = (0,0), b =
// (4,3), p = (4,0) it is 12 / 5 = 2.4. When a and b coincide, as at the ends of a closed path, it
// is the distance to that point.
double distanceToLine(const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& a,
                      const ClipperLib::IntPoint& b) {
    const double dx = double(b.X - a.X);
    const double dy = double(b.Y - a.Y);
    const double px = double(p.X - a.X);
    const double py = double(p.Y - a.Y);
    const double length = std::hypot(dx, dy);
    if (length == 0.0) {
        return std::hypot(px, py);
    }
    return std::abs(dx * py - dy * px) / length;
}

// Appends the kept points of path[first..last] except path[last].
void simplifyRange(const ClipperLib::Path& path, std::size_t first, std::size_t last,
                   double tolerance, ClipperLib::Path& out) {
    // Below any distance, so the first interior point is taken even at distance 0; split stays at
    // first only when there is no interior point.
    double farthest = -1.0;
    std::size_t split = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = distanceToLine(path[i], path[first], path[last]);
        if (d > farthest) {
            farthest = d;
            split = i;
        }
    }
    if (split != first && farthest > tolerance) {
        // The halves share split: the first omits it as its end, the second appends it as its
        // start, so it appears once and in order.
        simplifyRange(path, first, split, tolerance, out);
        simplifyRange(path, split, last, tolerance, out);
    } else {
        out.push_back(path[first]);
    }
}

} // namespace

// With fewer than two points, out keeps its previous content.
void simplify_contour(const ClipperLib::Path& path, double tolerance, ClipperLib::Path& out) {
    if (path.size() < 2) {
        return;
    }
    // A separate result allows out to be the same object as path.
    ClipperLib::Path result;
    simplifyRange(path, 0, path.size() - 1, tolerance, result);
    result.push_back(path.back());
    out = std::move(result);
}

} // namespace facetweave
