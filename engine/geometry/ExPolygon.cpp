/*
 * Implements regions mostly by applying an operation to the contour and then to each hole, relying
 * on the orientations to tell the two apart. Geometry on a single outline is left to Polygon; the
 * code here combines the answers, for instance by adding signed areas or by inverting the border
 * rule for holes. The functions on region lists search, measure or filter whole lists, and the
 * filters rewrite the list they are given. Distances and areas are computed in double.
 */
#include "engine/geometry/ExPolygon.hpp"

#include "engine/geometry/AppendMoving.hpp"
#include "engine/geometry/PolygonList.hpp"

#include <cmath>
#include <limits>

namespace Plyvex {

// Holes are added, not subtracted, because a clockwise outline has a negative signed area: a
// contour of 100 with a hole of -4 gives 96.
double ExPolygon::net_area() const {
    double a = contour.signed_area();
    for (const Polygon& h : holes)
        a += h.signed_area();
    return a;
}

bool ExPolygon::contains_point(const Point& p, bool border_result) const {
    if (!contour.contains_point(p, border_result))
        return false;
    // The border answer is inverted for holes because a hole's outline is also the region's
    // border. With border_result true, a point on that outline must not count as inside the hole,
    // or the region would wrongly exclude it.
    for (const Polygon& h : holes)
        if (h.contains_point(p, !border_result))
            return false;
    return true;
}

bool ExPolygon::is_on_boundary(const Point& p, double distance) const {
    if (contour.is_on_boundary(p, distance))
        return true;
    for (const Polygon& h : holes) {
        const Point c = h.closest_point(p);
        const double dx = double(c.x) - p.x;
        const double dy = double(c.y) - p.y;
        // Compares squares, which avoids a root. A point exactly `distance` away from a hole does
        // not count.
        if (distance * distance > dx * dx + dy * dy)
            return true;
    }
    return false;
}

void ExPolygon::reduce_points(double tolerance) {
    contour.reduce_points(tolerance);
    for (Polygon& h : holes)
        h.reduce_points(tolerance);
}

Polygons ExPolygon::simplify_to_polygons(double tolerance) const {
    Polygons reduced;
    reduced.reserve(1 + holes.size());
    // The first point is repeated at the end so that the reduction, which works on an open chain,
    // also sees the closing edge; the copy is removed again afterwards. The ring's first point is
    // an end of that chain and is therefore kept.
    auto reduce = [&](const Polygon& outline) {
        Points pts = outline.points;
        if (!pts.empty())
            pts.push_back(pts.front());
        pts = reduce_points_douglas_peucker(pts, tolerance);
        if (!pts.empty())
            pts.pop_back();
        reduced.emplace_back(std::move(pts));
    };
    reduce(contour);
    for (const Polygon& h : holes)
        reduce(h);
    // The reduced outlines are resolved together, since moving edges can make a hole and the
    // contour touch or cross. The result is a flat list and need not match the original contour
    // and holes one for one.
    return simplify_polygons(reduced, false);
}

void ExPolygon::simplify_into_polygons(double tolerance, Polygons& out) const {
    const Polygons simplified = simplify_to_polygons(tolerance);
    out.insert(out.end(), simplified.begin(), simplified.end());
}

bool ExPolygon::drop_backtracking_vertices() {
    if (contour.drop_backtracking_vertices())
        return true;
    return drop_spikes_and_degenerate_polygons(holes);
}

void ExPolygon::rotate_by_angle(double angle) {
    // The sine and cosine are computed once and shared, so all outlines turn by identical factors.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    contour.rotate_by(c, s);
    for (Polygon& h : holes)
        h.rotate_by(c, s);
}

void ExPolygon::rotate_about(double angle, const Point& center) {
    contour.rotate_about(angle, center);
    for (Polygon& h : holes)
        h.rotate_about(angle, center);
}

void ExPolygon::scale_by(double factor) {
    contour.scale_by(factor);
    for (Polygon& h : holes)
        h.scale_by(factor);
}

void ExPolygon::shift_by(const Point& v) {
    contour.shift_by(v);
    for (Polygon& h : holes)
        h.shift_by(v);
}

Lines ExPolygon::lines() const {
    Lines out = contour.to_lines();
    for (const Polygon& h : holes) {
        const Lines hl = h.to_lines();
        out.insert(out.end(), hl.begin(), hl.end());
    }
    return out;
}

Polylines ExPolygon::to_closed_polylines() const {
    Polylines out;
    out.reserve(1 + holes.size());
    // An empty outline still yields an empty polyline, so the contour is at index 0 and hole i at
    // index i + 1.
    auto close = [&](const Polygon& outline) {
        Points pts;
        pts.reserve(outline.points.size() + 1);
        pts = outline.points;
        if (!pts.empty())
            pts.push_back(pts.front());
        out.emplace_back(std::move(pts));
    };
    close(contour);
    for (const Polygon& h : holes)
        close(h);
    return out;
}

Points ExPolygon::all_points() const {
    size_t n = contour.points.size();
    for (const Polygon& h : holes)
        n += h.points.size();
    Points out;
    out.reserve(n);
    out.insert(out.end(), contour.points.begin(), contour.points.end());
    for (const Polygon& h : holes)
        out.insert(out.end(), h.points.begin(), h.points.end());
    return out;
}

Point closest_point_on_expolygons(const ExPolygons& regions, const Point& p) {
    Point best_point(0, 0);
    double best = std::numeric_limits<double>::max();
    auto consider = [&](const Polygon& outline) {
        const Point c = p.foot_on_chain(outline);
        // The conversion to double comes before the subtraction and the squaring: a difference of
        // 50000 already squares to 2.5e9, beyond a 32-bit integer.
        const double dx = double(p.x) - c.x;
        const double dy = double(p.y) - c.y;
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            best_point = c;
        }
    };
    for (const ExPolygon& r : regions) {
        consider(r.contour);
        for (const Polygon& h : r.holes)
            consider(h);
    }
    return best_point;
}

BoundingBox extents_of_expolygons(const ExPolygons& regions) {
    BoundingBox box;
    for (const ExPolygon& r : regions)
        if (!r.contour.points.empty())
            box.include(r.contour.extents());
    return box;
}

BoundingBox extents_of_expolygons_rotated(const ExPolygons& regions, double angle) {
    BoundingBox box;
    for (size_t i = 0; i < regions.size(); ++i) {
        const BoundingBox b = extents_of_polygon_rotated(regions[i].contour, angle);
        // The first box replaces the default one instead of being merged into it.
        if (i == 0)
            box = b;
        else
            box.include(b);
    }
    return box;
}

void keep_largest_expolygon(ExPolygons& regions) {
    if (regions.size() < 2)
        return;
    size_t chosen = 0;
    // Starting from zero with signed areas means a clockwise or degenerate contour is never
    // chosen; when no area is positive, the first region stays. Holes do not weigh in: a contour
    // of 100 with a hole of 90 beats a plain contour of 50.
    double best = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        const double a = regions[i].contour.signed_area();
        if (a > best) {
            best = a;
            chosen = i;
        }
    }
    // Taken out before the clear, which destroys every element.
    ExPolygon keep = std::move(regions[chosen]);
    regions.clear();
    regions.push_back(std::move(keep));
}

bool drop_small_expolygons(ExPolygons& regions, double min_area) {
    bool removed = false;
    // Write position of an in-place compaction. It never passes i, so no unread region is
    // overwritten, and the survivors keep their order.
    size_t kept = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        // The region is judged with all its holes still present. With min_area 5, a contour of 100
        // and holes of 3 and 10 give 87, so the region stays and then loses the hole of 3.
        if (min_area <= std::abs(regions[i].net_area())) {
            removed |= drop_small_polygons(regions[i].holes, min_area);
            // Skips moving a region onto itself, which could lose its holes.
            if (kept != i)
                regions[kept] = std::move(regions[i]);
            ++kept;
        } else {
            removed = true;
        }
    }
    regions.resize(kept);
    return removed;
}

void append_expolygons_moving(ExPolygons& destination, ExPolygons& source) {
    append_moving(destination, source);
}

} // namespace Plyvex
