#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

namespace Plyvex {

// Even-odd containment over all polygons (holes count by nesting depth,
// whatever their orientation); a point on any outline gives border_result.
bool polygons_contain_point(const Polygons& polygons, const Point& p, bool border_result);

// Merged box; the undefined box at the origin for an empty list.
BoundingBox extents_of_polygons(const Polygons& polygons);

// Sum of the signed areas: holes (clockwise) subtract.
double polygons_signed_area(const Polygons& polygons);

// Per polygon: reduction, then a union of that polygon alone (optionally
// strictly simple). Polygons never merge with each other.
Polygons simplify_polygons_each(const Polygons& polygons, double tolerance, bool strictly_simple);

// Per polygon: runs of vertices closer than 10000 units (0.01 mm) merged into
// their first one, then the vertices within `tolerance` (units) of the
// outline dropped; polygons left with fewer than 3 points are dropped. No
// union: the result may self-intersect where the input nearly did.
Polygons polygons_simplify_by_tolerance(const Polygons& polygons, double tolerance);

// Strictly simple union of the whole list under the non-zero rule.
Polygons simplify_polygons(const Polygons& polygons, bool preserve_collinear);

// In-place filters keep the survivors in order; true when any was removed.
bool drop_small_polygons(Polygons& polygons, double min_area);
bool drop_degenerate_polygons(Polygons& polygons);
// True only when a backtracking vertex was removed.
bool drop_spikes_and_degenerate_polygons(Polygons& polygons);

// Each polygon with its first point repeated at the end; the second form takes the
// polygons' points.
Polylines polygons_to_closed_polylines(const Polygons& polygons);
Polylines polygons_to_polylines(Polygons&& polygons);

// Copies appended at the end (appending by move: append_moving).
inline void polygons_append(Polygons& destination, const Polygons& source) {
    destination.insert(destination.end(), source.begin(), source.end());
}

// Every edge of every polygon, the closing edge included.
Lines polygons_to_lines(const Polygons& polygons);

// Every point turned about the origin (cosine and sine taken once),
// coordinates rounded to the nearest integer.
void rotate_polygons(Polygons& polygons, double angle);

} // namespace Plyvex
