/*
 * Applies the single-polygon operations to whole lists and adds what needs several outlines at
 * once: nesting, unions, filters and conversion to open lines. Unions go through one helper that
 * runs the clipper with the non-zero rule, either once per polygon or once for the list. The
 * filters work in place and share one erase routine, while the simplifying functions leave their
 * input alone and build a new list.
 */
#include "engine/geometry/PolygonList.hpp"

#include "engine/geometry/clipper/Clipper.hpp"
#include "engine/geometry/ops/RunCheck.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Plyvex {

// Counts the outlines around the point. Inside an outer outline and its hole the count is 2, so
// the answer is false; on an island within that hole it is 3, so true. One border hit decides at
// once, whatever the other polygons say.
bool polygons_contain_point(const Polygons& polygons, const Point& p, bool border_result) {
    int count = 0;
    for (const Polygon& polygon : polygons) {
        const int r = ClipperLib::point_in_path(p, polygon.points);
        if (r < 0)
            return border_result;
        count += r;
    }
    return count % 2 == 1;
}

Polygons polygons_simplify_by_tolerance(const Polygons& polygons, double tolerance) {
    constexpr double merge_distance = 10000.;
    Polygons out;
    out.reserve(polygons.size());
    for (const Polygon& polygon : polygons) {
        Polygon merged;
        // Points are compared with the last one kept, not with their predecessor. For x = 0, 6000,
        // 12000 on a line, 6000 is dropped and 12000 stays, being 12000 from 0; a gap of exactly
        // 10000 is kept.
        merged.points.reserve(polygon.points.size());
        for (const Point& p : polygon.points)
            if (merged.points.empty() ||
                squared_distance(p, merged.points.back()) >= merge_distance * merge_distance)
                merged.points.push_back(p);
        // The closing edge merges too.
        while (merged.points.size() > 1 &&
               squared_distance(merged.points.back(), merged.points.front()) <
                   merge_distance * merge_distance)
            merged.points.pop_back();
        // Checked before the reduction and again after it, as either step can leave fewer than
        // three points.
        if (merged.points.size() < 3)
            continue;
        merged.reduce_points(tolerance);
        if (merged.points.size() >= 3)
            out.push_back(std::move(merged));
    }
    return out;
}

double polygons_signed_area(const Polygons& polygons) {
    double area = 0;
    for (const Polygon& p : polygons)
        area += p.signed_area();
    return area;
}

BoundingBox extents_of_polygons(const Polygons& polygons) {
    if (polygons.empty())
        return {};
    BoundingBox box(polygons.front().points);
    for (size_t i = 1; i < polygons.size(); ++i)
        box.include(BoundingBox(polygons[i].points));
    return box;
}

namespace {

// A failed union must not pass as an empty result.
void union_or_throw(ClipperLib::Clipper& clipper, ClipperLib::Paths& out) {
    ops::execute_checked(clipper, ClipperLib::ClipType::Union, out, ClipperLib::FillRule::NonZero,
                         ClipperLib::FillRule::NonZero);
}

} // namespace

Polygons simplify_polygons_each(const Polygons& polygons, double tolerance, bool strictly_simple) {
    Polygons result;
    result.reserve(polygons.size());
    for (const Polygon& polygon : polygons) {
        Polygon reduced = polygon;
        reduced.reduce_points(tolerance);
        // Non-zero filling covers the same region for either direction of the outline, so the
        // direction is noted before the union and given back to the resulting paths below.
        const double area = ClipperLib::path_signed_area(reduced.points);
        ClipperLib::Paths out;
        {
            // A new clipper for each polygon keeps the outlines from merging with one another.
            ClipperLib::Clipper clipper;
            clipper.strictly_simple = strictly_simple;
            clipper.AddPath(reduced.points, ClipperLib::PathRole::Subject, true);
            union_or_throw(clipper, out);
        }
        for (ClipperLib::Path& path : out) {
            if (!(area > 0))
                std::reverse(path.begin(), path.end());
            result.emplace_back(std::move(path));
        }
    }
    return result;
}

// Winding numbers add up over the list: a clockwise hole in a counter-clockwise outline gives 1 -
// 1 = 0 and stays empty, whereas a counter-clockwise one gives 2 and is filled. Holes must
// therefore arrive with the opposite direction.
Polygons simplify_polygons(const Polygons& polygons, bool preserve_collinear) {
    ClipperLib::Clipper clipper;
    clipper.strictly_simple = true;
    clipper.preserve_collinear = preserve_collinear;
    for (const Polygon& polygon : polygons)
        clipper.AddPath(polygon.points, ClipperLib::PathRole::Subject, true);
    ClipperLib::Paths out;
    union_or_throw(clipper, out);
    Polygons result;
    result.reserve(out.size());
    for (ClipperLib::Path& path : out)
        result.emplace_back(std::move(path));
    return result;
}

namespace {

template <class Pred>
bool remove_polygons_if(Polygons& polygons, Pred pred) {
    const auto end = std::remove_if(polygons.begin(), polygons.end(), pred);
    // Must be read before the erase, which invalidates the iterator.
    const bool removed = end != polygons.end();
    polygons.erase(end, polygons.end());
    return removed;
}

} // namespace

bool drop_small_polygons(Polygons& polygons, double min_area) {
    return remove_polygons_if(polygons, [min_area](const Polygon& p) {
        // The absolute value judges holes like outlines. An area equal to min_area stays; polygons
        // below three points have area 0 and go for any positive limit.
        return !(std::abs(p.signed_area()) >= min_area);
    });
}

bool drop_degenerate_polygons(Polygons& polygons) {
    return remove_polygons_if(polygons, [](const Polygon& p) { return p.points.size() < 3; });
}

bool drop_spikes_and_degenerate_polygons(Polygons& polygons) {
    bool removed = false;
    for (Polygon& p : polygons)
        removed |= p.drop_backtracking_vertices();
    // Runs after the vertex pass, which can shrink a polygon to two points. Its result is left out
    // of the return value, so a list that only lost short polygons reports false.
    drop_degenerate_polygons(polygons);
    return removed;
}

Polylines polygons_to_closed_polylines(const Polygons& polygons) {
    Polylines lines;
    lines.reserve(polygons.size());
    for (const Polygon& polygon : polygons) {
        Polyline& line = lines.emplace_back();
        line.points.reserve(polygon.points.size() + 1);
        line.points = polygon.points;
        if (!polygon.points.empty())
            line.points.push_back(polygon.points.front());
    }
    return lines;
}

Polylines polygons_to_polylines(Polygons&& polygons) {
    Polylines lines;
    lines.reserve(polygons.size());
    for (Polygon& polygon : polygons) {
        Polyline& line = lines.emplace_back(std::move(polygon.points));
        if (!line.points.empty())
            line.points.push_back(line.points.front());
    }
    // The points were moved out above, so the emptied polygons are dropped and the caller's list
    // ends up empty.
    polygons.clear();
    return lines;
}

// Unlike Polygon::to_lines, short polygons are not skipped: two points give the edge there and
// back, and one point gives a line from that point to itself.
Lines polygons_to_lines(const Polygons& polygons) {
    size_t count = 0;
    for (const Polygon& p : polygons)
        count += p.points.size();
    Lines out;
    out.reserve(count);
    for (const Polygon& p : polygons)
        for (size_t i = 0; i < p.points.size(); ++i)
            out.emplace_back(p.points[i], p.points[(i + 1) % p.points.size()]);
    return out;
}

void rotate_polygons(Polygons& polygons, double angle) {
    // The angle is in radians.
    const double c = std::cos(angle), s = std::sin(angle);
    for (Polygon& p : polygons)
        p.rotate_by(c, s);
}

} // namespace Plyvex
