#include "engine/geometry/ops/ShrinkSurvival.hpp"

#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

namespace Plyvex {

namespace {

// Whether every edge of the ring lies farther than sqrt(limit) from p.
bool edges_farther(const Polygon& ring, const Point& p, double limit) {
    const Points& points = ring.points;
    for (size_t i = 0; i < points.size(); ++i)
        if (point_segment_sq_distance(p, points[i], points[(i + 1) % points.size()]) <= limit)
            return false;
    return true;
}

// The raw offset of a ring lies within `by` of its edges, and its joins
// within 3 `by` of its corners (the miter limit; square joins reach
// sqrt(2) `by`). A point of the region beyond that from every edge is swept
// by neither, so its winding is the same before and after: it stays inside.
// The margin covers the offset's rounding to whole units many times over.
bool has_point_beyond_joins(const ExPolygon& region, double by) {
    const std::optional<Point> probe = inner_box_centre(region);
    if (!probe)
        return false;
    const Point& centre = *probe;
    const double reach = 3 * by + 64;
    const double limit = reach * reach;
    if (!edges_farther(region.contour, centre, limit))
        return false;
    for (const Polygon& hole : region.holes)
        if (!edges_farther(hole, centre, limit))
            return false;
    return true;
}

} // namespace

bool survives_shrink(const ExPolygon& region, double by) {
    if (by > 0 && has_point_beyond_joins(region, by))
        return true;
    return !offset_polygons(region, float(-by)).empty();
}

} // namespace Plyvex
