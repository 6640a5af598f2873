// The route search around the loops of a routing boundary.

#include "engine/gcode/BoundaryRoute.hpp"

#include "engine/gcode/VariableIslandShrink.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace Plyvex {

namespace {

using SegmentKey = std::pair<size_t, size_t>;

// Coordinates are widened to double before the subtraction, so points far apart cannot overflow
// the integer type.
double route_distance(const Point& a, const Point& b) {
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// Unit vector to the left of the direction of travel: from (0,0) to (10,0) it is (0,1). Equal
// points have no direction and give zero, which adds nothing to the sum in route_offset_point.
Vec2d route_left_normal(const Point& from, const Point& to) {
    Vec2d n(-(double(to.y) - from.y), double(to.x) - from.x);
    const double len = n.norm();
    return len > 0 ? Vec2d(n / len) : Vec2d::Zero();
}

// The point 100 units off `p` along the bisector of its neighbours' normals, to the loop's
// left.
Point route_offset_point(const Point& prev, const Point& p, const Point& next) {
    // For a corner (0,0), (10,0), (10,10) the normals are (0,1) and (-1,0), so the point moves
    // about 70.7 units left and 70.7 up. The 100 units are measured along the bisector, so the
    // distance to the edges themselves is smaller at a corner. Where the path doubles back the
    // normals cancel and the point stays where it is.
    Vec2d s = route_left_normal(prev, p) + route_left_normal(p, next);
    const double len = s.norm();
    if (len > 0)
        s /= len;
    return p + Point(saturated_cast<int32_t>(100 * s.x()), saturated_cast<int32_t>(100 * s.y()));
}

// The first point before index `from` (walking backward, wrapping) that differs from `p`,
// stopping at `stop`.
const Point& route_distinct_before(const Points& pts, size_t from, size_t stop, const Point& p) {
    const size_t n = pts.size();
    size_t k = from;
    // `stop` ends the walk when all points of the loop coincide; the result then equals `p` and
    // yields a zero normal.
    while (pts[k] == p && k != stop)
        k = (k + n - 1) % n;
    return pts[k];
}

// The forward counterpart of route_distinct_before, with the same end at `stop`.
const Point& route_distinct_after(const Points& pts, size_t from, size_t stop, const Point& p) {
    const size_t n = pts.size();
    size_t k = from;
    while (pts[k] == p && k != stop)
        k = (k + 1) % n;
    return pts[k];
}

// Offsets a loop vertex using its nearest neighbours that differ from it. A repeated point would
// give a zero normal on that side and tilt the offset to the other edge's normal alone, so repeats
// are stepped over.
Point route_vertex_inward(const Points& pts, size_t k) {
    const size_t n = pts.size();
    const Point& at = pts[k];
    const Point& prev = pts[(k + n - 1) % n] == at
                            ? route_distinct_before(pts, (k + n - 2) % n, (k + n - 1) % n, at)
                            : pts[(k + n - 1) % n];
    const Point& next = pts[(k + 1) % n] == at
                            ? route_distinct_after(pts, (k + 2) % n, (k + 1) % n, at)
                            : pts[(k + 1) % n];
    return route_offset_point(prev, at, next);
}

// Here `p` lies on segment `i`, so the segment's two ends are its neighbours. Inside the segment
// both normals agree and the point moves straight off it; at an end, the walk goes on to a
// different point beyond, so the corner gets its bisector.
Point route_crossing_inward(const Points& pts, size_t i, const Point& p) {
    const size_t n = pts.size();
    const Point& left = pts[i] == p ? route_distinct_before(pts, (i + n - 1) % n, i, p) : pts[i];
    const Point& right = pts[(i + 1) % n] == p
                             ? route_distinct_after(pts, (i + 2) % n, (i + 1) % n, p)
                             : pts[(i + 1) % n];
    return route_offset_point(left, p, right);
}

// The position is the length up to the segment's first point plus the way into the segment: a
// point 250 into a segment that starts at 1000 is at 1250. Positions on one loop can thus be
// compared and subtracted.
BoundaryCrossing route_crossing_at(const RoutingBoundary& boundary, size_t polygon, size_t segment,
                                   const Point& point, bool keep) {
    const Point& a = boundary.polygons[polygon].points[segment];
    return {polygon, segment, point,
            boundary.perimeter_positions[polygon][segment] + float(route_distance(a, point)), keep};
}

// Collects the loop segments within `radius` of `p`, nearest first. The square of cells around `p`
// only preselects; the squared distance to the segment decides. Callers rely on the order, since
// they take the first match as the nearest.
std::vector<NearbySegment> route_nearby_segments(const RoutingBoundary& boundary, const Point& p,
                                                 float radius) {
    std::vector<std::pair<double, NearbySegment>> found;
    std::set<SegmentKey> seen;
    const int64_t half = saturated_round<int32_t>(radius);
    const double limit = double(radius) * double(radius);
    visit_grid_cells_in_box(boundary.grid, p.x - half, p.y - half, p.x + half, p.y + half,
                            [&](uint64_t row, uint64_t col) {
                                for (const auto& [j, i] : boundary.grid.cell_entries(row, col)) {
                                    // A segment is listed in each cell it touches, so without this
                                    // check it would be found several times.
                                    if (seen.count({j, i}))
                                        continue;
                                    const GridContour& contour = boundary.grid.contours()[j];
                                    Point foot;
                                    const double d2 = line_foot_point_sq_distance(
                                        Line(contour.point(i), contour.segment_end(i)), p, foot);
                                    if (d2 <= limit) {
                                        seen.insert({j, i});
                                        found.push_back({d2, {j, i, foot}});
                                    }
                                }
                            });
    // Stable, so equal distances keep the grid's order on every run.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NearbySegment> out;
    out.reserve(found.size());
    for (auto& entry : found)
        out.push_back(entry.second);
    return out;
}

// On a list sorted by distance this is the polygon's nearest segment. The pointer goes into `list`
// and is valid only as long as that is unchanged.
const NearbySegment* route_first_on(const std::vector<NearbySegment>& list, size_t polygon) {
    for (const NearbySegment& s : list)
        if (s.polygon == polygon)
            return &s;
    return nullptr;
}

// Ties the two ends of the travel to the loops they lie close to. The points made here are marked
// as kept, so the pruning cannot cut them off again.
std::vector<BoundaryCrossing> route_add_nearby(const RoutingBoundary& boundary,
                                               const std::vector<BoundaryCrossing>& crossings,
                                               const Point& start, const Point& end, float radius) {
    const std::vector<NearbySegment> near_start = route_nearby_segments(boundary, start, radius);
    const std::vector<NearbySegment> near_end = route_nearby_segments(boundary, end, radius);
    const auto made = [&](const NearbySegment& s) {
        return route_crossing_at(boundary, s.polygon, s.segment, s.foot, true);
    };
    // When both ends are near one loop, the route runs along that loop alone and the crossings
    // found before are dropped. Among several shared loops, the one nearest to the end point wins.
    if (!near_start.empty() && !near_end.empty())
        for (const NearbySegment& e : near_end)
            if (const NearbySegment* s = route_first_on(near_start, e.polygon))
                return {made(*s), made(e)};
    std::vector<BoundaryCrossing> out = crossings;
    // A travel that crosses nothing and has no loop shared by its ends gains no points and stays
    // straight.
    if (out.empty())
        return out;
    const double r2 = double(radius) * double(radius);
    const auto squared = [](const Point& a, const Point& b) {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        return dx * dx + dy * dy;
    };
    // The crossing nearest to an end of the travel moves to a closer segment of its own
    // loop; without one, a crossing on the loop nearest to that end joins the list. The
    // farther crossings are searched from the other end of the list.
    const auto adjust = [&](const Point& at, const std::vector<NearbySegment>& near, bool front) {
        if (near.empty())
            return;
        // This reference goes into `out` and is invalid once the insertion below has run, so it is
        // used only before that.
        BoundaryCrossing& nearest = front ? out.front() : out.back();
        if (squared(at, nearest.point) <= r2)
            for (const NearbySegment& s : near)
                if (s.polygon == nearest.polygon &&
                    squared(at, s.foot) < squared(at, nearest.point)) {
                    nearest = made(s);
                    return;
                }
        const NearbySegment* chosen = nullptr;
        // For the start the search begins at the last crossing, for the end at the first. The
        // added point then pairs with a distant crossing on the same loop, and the route search
        // skips what lies between the two.
        for (size_t k = 0; k < out.size() && !chosen; ++k)
            chosen = route_first_on(near, out[front ? out.size() - 1 - k : k].polygon);
        const BoundaryCrossing added = made(chosen ? *chosen : near.front());
        if (front)
            out.insert(out.begin(), added);
        else
            out.push_back(added);
    };
    // The end is adjusted on the list that the start may already have changed, so the order of
    // these two calls matters.
    adjust(start, near_start, true);
    adjust(end, near_end, false);
    return out;
}

bool route_segment_is_free(const RoutingBoundary& boundary, const Point& a, const Point& b) {
    SegmentCrossingVisitor visitor{boundary.grid, a, b};
    boundary.grid.visit_cells_along_segment(a, b, visitor);
    return !visitor.crossed;
}

// Greedy shortening: from the last point taken, it jumps to the farthest later point that a
// straight move reaches without crossing a loop. With S, a, b, c, E, where S sees c but neither b
// nor E, the result is S, c, E. `points` must not be empty.
std::vector<RoutePoint> route_prune(const RoutingBoundary& boundary,
                                    const std::vector<RoutePoint>& points) {
    std::vector<RoutePoint> out{points.front()};
    for (size_t i = 1; i < points.size(); ++i) {
        RoutePoint cur = points[i];
        const RoutePoint prev = out.back();
        // A kept point is neither replaced nor jumped over: the look-ahead ends in front of the
        // next one. A blocked point does not end it, since a later one may be reachable again.
        if (!cur.keep)
            for (size_t j = i + 1; j < points.size() && !points[j].keep; ++j)
                if (points[j].point == prev.point ||
                    route_segment_is_free(boundary, prev.point, points[j].point)) {
                    cur = points[j];
                    i = j;
                }
        out.push_back(cur);
    }
    return out;
}

} // namespace

// The box corners keep their old values, so they count only while `box_defined` is set.
void RoutingBoundary::clear() {
    polygons.clear();
    perimeter_positions.clear();
    grid = SegmentGrid();
    box_defined = false;
}

void RoutingBoundary::reset(Polygons loops) {
    clear();
    polygons = std::move(loops);
    bool any = false;
    for (const Polygon& polygon : polygons)
        for (const Point& p : polygon.points) {
            // The first point seeds the box; starting from zero would pull the origin into it.
            if (!any) {
                box_min_x = box_max_x = p.x;
                box_min_y = box_max_y = p.y;
                any = true;
            }
            box_min_x = std::min(box_min_x, double(p.x));
            box_min_y = std::min(box_min_y, double(p.y));
            box_max_x = std::max(box_max_x, double(p.x));
            box_max_y = std::max(box_max_y, double(p.y));
        }
    // Loops without a single point leave the grid and the positions empty, although `polygons` may
    // hold entries.
    if (!any)
        return;
    box_min_x -= 100;
    box_min_y -= 100;
    box_max_x += 100;
    box_max_y += 100;
    box_defined = box_min_x < box_max_x && box_min_y < box_max_y;
    const BoundingBox box(
        Point(saturated_cast<int32_t>(box_min_x), saturated_cast<int32_t>(box_min_y)),
        Point(saturated_cast<int32_t>(box_max_x), saturated_cast<int32_t>(box_max_y)));
    // The grid gets its box before it is built, and it is built from the member, not the argument,
    // because it keeps referring to those polygons.
    grid.set_box(box);
    grid.build_from_polygons(polygons, capped_grid_cell(box, 1000000));
    perimeter_positions.reserve(polygons.size());
    // One entry per polygon, empty ones included, so that both arrays share an index.
    for (const Polygon& polygon : polygons)
        perimeter_positions.push_back(compute_perimeter_positions(polygon));
}

// Crossings are collected, sorted along the travel and tied to nearby loops; then each loop is
// walked from its first to its last crossing and the result is pruned. With no crossings the route
// is just start and end, and 0 is returned.
size_t route_around_boundary(const RoutingBoundary& boundary, const Point& start, const Point& end,
                             float radius, Polyline& route) {
    // 1. Where the travel passes through loop segments, each segment once.
    std::vector<BoundaryCrossing> crossings;
    // The travel can meet the same segment in several cells; the set keeps it from being counted
    // twice.
    std::set<SegmentKey> recorded;
    const Line travel(start, end);
    boundary.grid.visit_cells_along_segment(start, end, [&](uint64_t row, uint64_t col) {
        for (const auto& [j, i] : boundary.grid.cell_entries(row, col)) {
            if (recorded.count({j, i}))
                continue;
            const GridContour& contour = boundary.grid.contours()[j];
            Point at;
            if (travel.segment_intersection_point(Line(contour.point(i), contour.segment_end(i)),
                                                  at)) {
                recorded.insert({j, i});
                crossings.push_back(route_crossing_at(boundary, j, i, at, false));
            }
        }
        return true;
    });
    // 2. In travel order; a stable sort keeps equal projections in grid order on every run.
    const Vec2d direction(double(end.x) - start.x, double(end.y) - start.y);
    // Compares projections on the travel without dividing, so a travel of zero length is harmless:
    // all crossings then count as equal. For a travel towards +x, crossings at x 3 and 7 give a
    // positive product, so 3 comes first.
    std::stable_sort(crossings.begin(), crossings.end(),
                     [&](const BoundaryCrossing& a, const BoundaryCrossing& b) {
                         return (double(b.point.x) - a.point.x) * direction.x() +
                                    (double(b.point.y) - a.point.y) * direction.y() >
                                0;
                     });
    crossings = route_add_nearby(boundary, crossings, start, end, radius);
    const size_t count = crossings.size();

    // 3. Through each loop entered, along it on the cheaper side to where the travel leaves it.
    std::vector<RoutePoint> points{{start, -1, false}};
    for (size_t i = 0; i < crossings.size(); ++i) {
        const BoundaryCrossing& c1 = crossings[i];
        const Points& pts = boundary.polygons[c1.polygon].points;
        const size_t n = pts.size();
        size_t other = 0;
        // Searches from the back, so `other` is the last crossing on this loop. It is greater than
        // `i` when found, which leaves 0 free to mean that there is none.
        for (size_t k = crossings.size() - 1; k > i; --k)
            if (crossings[k].polygon == c1.polygon) {
                other = k;
                break;
            }
        points.push_back(
            {route_crossing_inward(pts, c1.segment, c1.point), int32_t(c1.polygon), c1.keep});
        if (other == 0)
            continue;
        const BoundaryCrossing& c2 = crossings[other];
        const float length = boundary.perimeter_positions[c1.polygon].back();
        // Length along the loop in point order, wrapping past its first point: on a loop of 4000,
        // from 3500 to 500 it is 500 + 4000 - 3500 = 1000, which leaves 3000 for the way back.
        const float forward = c1.position <= c2.position ? c2.position - c1.position
                                                         : c2.position + length - c1.position;
        const float backward = length - forward;
        // Each side's length is reduced by the parts of the two end segments that lie outside that
        // side's walk. Equal costs take the backward side.
        const float forward_cost = forward - float(route_distance(c1.point, pts[c1.segment])) -
                                   float(route_distance(pts[(c2.segment + 1) % n], c2.point));
        const float backward_cost = backward -
                                    float(route_distance(pts[(c1.segment + 1) % n], c1.point)) -
                                    float(route_distance(c2.point, pts[c2.segment]));
        // Two crossings on the same segment are joined directly, with no loop vertex between them.
        if (c1.segment != c2.segment) {
            if (forward_cost < backward_cost) {
                // Goes from the end of the first segment to the start of the second. With four
                // points, from segment 3 to segment 1, these are vertices 0 and 1. The test
                // follows the push, so the last vertex is included.
                for (size_t k = (c1.segment + 1) % n;; k = (k + 1) % n) {
                    points.push_back({route_vertex_inward(pts, k), int32_t(c1.polygon), false});
                    if (k == c2.segment)
                        break;
                }
            } else {
                // The other way round, from the start of the first segment to the end of the
                // second: vertices 3 and 2 in the same example.
                for (size_t k = c1.segment;; k = (k + n - 1) % n) {
                    points.push_back({route_vertex_inward(pts, k), int32_t(c1.polygon), false});
                    if (k == (c2.segment + 1) % n)
                        break;
                }
            }
        }
        points.push_back(
            {route_crossing_inward(pts, c2.segment, c2.point), int32_t(c2.polygon), c2.keep});
        // Continues after the loop's last crossing. Those in between, on other loops too, are
        // passed over because the walk has already led beyond them.
        i = other;
    }
    points.push_back({end, -1, false});
    if (count > 0)
        points = route_prune(boundary, points);

    // The old route is emptied only after both ends were copied into `points`, so `start` and
    // `end` may refer to points of `route`.
    route.points.clear();
    // Consecutive equal points are merged; a travel whose start equals its end can therefore leave
    // a single point.
    for (const RoutePoint& p : points)
        if (route.points.empty() || route.points.back() != p.point)
            route.points.push_back(p.point);
    return count;
}

} // namespace Plyvex
