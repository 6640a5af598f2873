#include "engine/geometry/ops/ShrinkSurvival.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/LineCrossings.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// Where the region is widest along the lines across its box at a quarter,
// half and three quarters of its height and of its width: the middle of the
// longest run inside on each line (crossings paired in order; a pair that
// is not a run inside fails the test of the point later). The lines sit half
// a unit off the grid, so no point of the region lies on one.
Points widest_run_middles(const ExPolygon& region) {
    Points out;
    const BoundingBox box(region.contour.points);
    std::vector<double> crossings;
    for (const bool across_y : {true, false}) {
        const int32_t low = across_y ? box.min.y : box.min.x;
        const int64_t span =
            across_y ? int64_t(box.max.y) - box.min.y : int64_t(box.max.x) - box.min.x;
        for (int64_t quarter = 1; quarter < 4; ++quarter) {
            const double at = double(low + span * quarter / 4) + 0.5;
            crossings.clear();
            append_line_crossings(region.contour, at, across_y, crossings);
            for (const Polygon& hole : region.holes)
                append_line_crossings(hole, at, across_y, crossings);
            std::sort(crossings.begin(), crossings.end());
            double longest = 0, middle = 0;
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                if (crossings[i + 1] - crossings[i] > longest) {
                    longest = crossings[i + 1] - crossings[i];
                    middle = 0.5 * (crossings[i] + crossings[i + 1]);
                }
            if (longest <= 0)
                continue;
            const auto along = int32_t(std::floor(middle));
            const auto line = int32_t(std::floor(at));
            out.push_back(across_y ? Point(along, line) : Point(line, along));
        }
    }
    return out;
}

// Whether every edge of the region lies farther than `reach` from p.
bool clear_of_edges(const ExPolygon& region, const Point& p, double reach) {
    const double limit = reach * reach;
    if (!edges_farther(region.contour, p, limit))
        return false;
    for (const Polygon& hole : region.holes)
        if (!edges_farther(hole, p, limit))
            return false;
    return true;
}

// The raw offset of a ring lies within `by` of its edges, and its joins
// within 3 `by` of its corners (the miter limit; square joins reach
// sqrt(2) `by`). A point of the region beyond that from every edge is swept
// by neither, so its winding is the same before and after: it stays inside.
// The margin covers the offset's rounding to whole units many times over.
// The middle of the box is tried first, then the middles of the widest runs
// across the region, which find the wide part of a bent or hollow region.
bool has_point_beyond_joins(const ExPolygon& region, double by) {
    const double reach = 3 * by + 64;
    if (const std::optional<Point> centre = inner_box_centre(region))
        if (clear_of_edges(region, *centre, reach))
            return true;
    if (region.contour.points.size() < 3)
        return false;
    for (const Point& p : widest_run_middles(region))
        if (clear_of_edges(region, p, reach) && region.contains_point(p, false))
            return true;
    return false;
}

// The width of the points across the unit direction (nx, ny).
double width_across(const Points& points, double nx, double ny) {
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const Point& p : points) {
        const double d = double(p.x) * nx + double(p.y) * ny;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low;
}

// Whether the contour fits between two parallel lines less than `width`
// apart: across its box or across its longest edge, where slivers are
// thinnest. Every point of the region then lies within width / 2 of an edge.
bool narrower_than(const Polygon& contour, double width) {
    const Points& points = contour.points;
    const BoundingBox box(points);
    if (double(box.max.x) - box.min.x < width || double(box.max.y) - box.min.y < width)
        return true;
    size_t longest = 0;
    double longest_sq = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& next = points[i + 1 == points.size() ? 0 : i + 1];
        const double dx = double(next.x) - points[i].x, dy = double(next.y) - points[i].y;
        if (dx * dx + dy * dy > longest_sq) {
            longest_sq = dx * dx + dy * dy;
            longest = i;
        }
    }
    if (longest_sq <= 0)
        return false;
    const Point& a = points[longest];
    const Point& b = points[longest + 1 == points.size() ? 0 : longest + 1];
    const double length = std::sqrt(longest_sq);
    return width_across(points, -(double(b.y) - a.y) / length, (double(b.x) - a.x) / length) <
           width;
}

} // namespace

// A shrink keeps only points about `by` or farther from every edge (miter and
// square joins cut deeper still), so a region narrower than twice that keeps
// nothing. The margin covers the offset's rounding to whole units many times
// over. A contour turned the wrong way is left to the offset.
bool shrink_leaves_nothing(const ExPolygon& region, double by) {
    const double width = 2 * by - 128;
    return width > 0 && region.contour.points.size() >= 3 && narrower_than(region.contour, width) &&
           region.contour.signed_area() > 0;
}

bool survives_shrink(const ExPolygon& region, double by) {
    if (by > 0 && has_point_beyond_joins(region, by))
        return true;
    return !offset_polygons(region, float(-by)).empty();
}

} // namespace Plyvex
