#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

namespace Plyvex {

bool ExPolygon::contains_polyline(const Polyline& polyline) const {
    // Cheap rejection before the clipping engine; touching boxes pass.
    const BoundingBox a = contour.extents(), b = polyline.extents();
    if (a.max.x < b.min.x || a.min.x > b.max.x || a.max.y < b.min.y || a.min.y > b.max.y)
        return false;
    return clip_diff_polylines(polyline, *this).empty();
}

bool ExPolygon::contains_line(const Line& line) const {
    return contains_polyline(polyline_from_points(line.a, line.b));
}

bool ExPolygon::overlaps_with(const ExPolygon& other) const {
    if (contour.points.empty() || other.contour.points.empty())
        return false;
    // Regions whose boxes stand apart share no point: no clipping needed.
    if (!boxes_overlap(contour.extents(), other.contour.extents()))
        return false;
    if (!clip_intersect_polylines(other.to_closed_polylines(), *this).empty())
        return true;
    // No outline of the other crosses this region: either this lies wholly
    // inside the other (and in none of its holes) or they are apart.
    const Point& q = contour.points.front();
    if (!other.contour.contains_point(q, true))
        return false;
    for (const Polygon& hole : other.holes)
        if (hole.contains_point(q, false))
            return false;
    return true;
}

std::optional<Point> inner_box_centre(const ExPolygon& region) {
    if (region.contour.points.size() < 3)
        return std::nullopt;
    const BoundingBox box(region.contour.points);
    const Point centre(int32_t((int64_t(box.min.x) + box.max.x) / 2),
                       int32_t((int64_t(box.min.y) + box.max.y) / 2));
    if (!region.contains_point(centre, false))
        return std::nullopt;
    return centre;
}

bool expolygon_sets_overlap(const ExPolygons& a, const ExPolygons& b) {
    for (const ExPolygon& x : a)
        for (const ExPolygon& y : b)
            if (x.overlaps_with(y))
                return true;
    return false;
}

ExPolygons ExPolygon::simplify(double tolerance) const {
    return clip_union_expolygons(simplify_to_polygons(tolerance), ops::FillRule::NonZero);
}

void ExPolygon::simplify_into(double tolerance, ExPolygons& out) const {
    ExPolygons simplified = simplify(tolerance);
    append_expolygons_moving(out, simplified);
}

} // namespace Plyvex
