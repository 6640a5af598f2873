/*
 * Finds the main axes of a set of polygons from their area moments. Each polygon is split into
 * triangles whose moments are summed with a sign, then turned into variances about the centroid,
 * whose eigenvectors are the axes.
 */
#include "engine/geometry/AreaMoments.hpp"

#include "engine/geometry/Tolerances.hpp"

#include <cmath>

namespace Plyvex {

AreaMoments triangle_area_moments(const Vec2f& p0, const Vec2f& p1, const Vec2f& p2) {
    const float x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
    // Twice the triangle's area. For (0, 0), (1, 0), (0, 1) it is 1, giving area 1/2, sx 1/6, ixx
    // 1/12 and ixy 1/24.
    const float g = std::abs((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0));
    constexpr float one_24th = 1.0f / 24.0f;
    AreaMoments m;
    m.ixy = (g * one_24th) * (2 * x0 * y0 + 2 * x1 * y1 + 2 * x2 * y2 + x0 * y1 + x1 * y0 +
                              x0 * y2 + x2 * y0 + x1 * y2 + x2 * y1);
    m.ixx = (x0 * x0 + x1 * x1 + x2 * x2 + x0 * x1 + x0 * x2 + x1 * x2) * g / 12;
    m.iyy = (y0 * y0 + y1 * y1 + y2 * y2 + y0 * y1 + y0 * y2 + y1 * y2) * g / 12;
    m.sx = (x0 + x1 + x2) * g / 6;
    m.sy = (y0 + y1 + y2) * g / 6;
    m.area = g * 0.5f;
    return m;
}

PrincipalDirections polygons_principal_directions(const Polygons& polygons) {
    float a = 0, sx = 0, sy = 0, ixx = 0, iyy = 0, ixy = 0;
    auto mm = [](const Point& p) {
        return Vec2f(float(p.x * mm_per_unit), float(p.y * mm_per_unit));
    };
    for (const Polygon& polygon : polygons) {
        const Points& pts = polygon.points;
        if (pts.size() < 3)
            continue;
        const Vec2f p0 = mm(pts[0]);
        // A fan from the first point. Triangles turning clockwise count negatively, so the parts a
        // fan covers outside a concave outline cancel out.
        for (size_t i = 2; i < pts.size(); ++i) {
            const Vec2f p1 = mm(pts[i - 1]), p2 = mm(pts[i]);
            const float turn =
                (p1.x() - p0.x()) * (p2.y() - p1.y()) - (p1.y() - p0.y()) * (p2.x() - p1.x());
            const float s = turn > 0 ? 1.0f : -1.0f;
            const AreaMoments m = triangle_area_moments(p0, p1, p2);
            a += s * m.area;
            sx += s * m.sx;
            sy += s * m.sy;
            ixx += s * m.ixx;
            iyy += s * m.iyy;
            ixy += s * m.ixy;
        }
    }
    PrincipalDirections dirs;
    if (a <= 0)
        return dirs;
    // Moves the moments from the origin to the centroid: the mean of the product minus the product
    // of the means.
    const float cxy = ixy / a - (sy / a) * (sx / a);
    const float cxx = ixx / a - (sx / a) * (sx / a);
    const float cyy = iyy / a - (sy / a) * (sy / a);
    // Without a mixed term the axes are x and y, and the formula below would divide by nearly
    // zero.
    if (std::abs(cxy) < 1e-4f) {
        if (cyy > cxx) {
            dirs.minor = {cxx, 0};
            dirs.major = {0, cyy};
        } else {
            dirs.minor = {0, cyy};
            dirs.major = {cxx, 0};
        }
        return dirs;
    }
    // Eigenvalues of the symmetric 2x2 matrix. With cxx = cyy = 2 and cxy = 1 they are 3 and 1,
    // and the axes are (1, 1) and (-1, 1).
    const double r = std::sqrt(double(cxx - cyy) * double(cxx - cyy) + 4.0 * double(cxy) * cxy);
    const auto l1 = float((double(cxx) + cyy + r) / 2);
    const auto l2 = float((double(cxx) + cyy - r) / 2);
    const Vec2f v1((l1 - cyy) / cxy, 1), v2((l2 - cyy) / cxy, 1);
    if (l1 > l2) {
        dirs.minor = v2;
        dirs.major = v1;
    } else {
        dirs.minor = v1;
        dirs.major = v2;
    }
    return dirs;
}

} // namespace Plyvex
