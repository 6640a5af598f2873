/*
 * Joins infill lines to the contours around them. build_boundary_graph puts line ends on near
 * contour segments, rebuilds the contours with those ends as points, and links the ends of one
 * contour into a ring with a free length towards both neighbours. mark_boundary_near_infill then
 * shortens these lengths where a line's middle passes close by. append_contour_path and
 * append_anchor work on the finished graph: they add contour points to a polyline and use up the
 * ends' free boundary, so each call affects what later calls find. Positions are lengths walked
 * from a contour's first point.
 */
#include "engine/fill/BoundaryGraph.hpp"

#include "engine/fill/NearestBoundarySegment.hpp"
#include "engine/geometry/SegmentGrid.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Plyvex {

namespace {

// Lengths up to this count as zero in the tests below, which keeps near-zero segments out of the
// divisions.
constexpr double epsilon = scaled_geometry_epsilon;
// Grid cells of 10 mm.
constexpr int32_t grid_cell = 10000000;

// A length walked around a closed contour of length total.
double wrapped_length(double length, double total) {
    // Walking from position 90 to 10 on a contour of 100 gives -80, so 20. Equal positions give 0
    // and not a whole turn, so callers that mean a whole turn must handle that case themselves.
    return length < 0 ? length + total : length;
}

// Where one line end lands. Sorted by contour, segment and t, these give the order in which the
// rebuild inserts the ends.
struct FoundEnd {
    size_t end;
    size_t contour;
    size_t segment;
    // Only orders ends that share a segment; positions are measured later on the rebuilt points.
    double t;
};

// Maps the grid's contour numbers back to ours: the grid leaves out contours
// too short for a segment.
template <class Sizes>
std::vector<size_t> grid_contour_map(size_t count, Sizes&& kept) {
    // The test in kept has to match what the grid itself leaves out, or all later numbers shift.
    // With contour 1 of 0, 1, 2 left out the map is {0, 2}, so the grid's contour 1 is our 2.
    std::vector<size_t> map;
    map.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (kept(i))
            map.push_back(i);
    return map;
}

// The point at distance `length` from the start of the line (or from its end
// when walking backwards): segment index and fraction along it, in the line's
// own direction.
std::optional<std::pair<size_t, double>> point_along(const Points& line, double length,
                                                     bool from_end) {
    double walked = 0;
    // Needs at least one point, as the unsigned subtraction would wrap on an empty line.
    const size_t segments = line.size() - 1;
    for (size_t k = 0; k < segments; ++k) {
        const size_t s = from_end ? segments - 1 - k : k;
        const double l = distance(line[s], line[s + 1]);
        // The test on l skips repeated points, which would divide by zero when length is 0.
        if (walked + l >= length && l > 0) {
            const double f = (length - walked) / l;
            // On segments of 10 and 20, a length of 15 gives segment 1 at 5/20 = 0.25 forwards.
            // Backwards the fraction is 15/20 = 0.75 from the far end, turned into 0.25 from the
            // segment's start.
            return std::make_pair(s, from_end ? 1. - f : f);
        }
        walked += l;
    }
    // The line is shorter than length.
    return std::nullopt;
}

// The differences are taken in double because int32_t could overflow, and the cast back drops the
// fraction towards zero. f is not clamped, so it must lie in 0 to 1 for a point between a and b.
Point interpolate(const Point& a, const Point& b, double f) {
    return {int32_t(double(a.x) + (double(b.x) - a.x) * f),
            int32_t(double(a.y) + (double(b.y) - a.y) * f)};
}

// Parameter range of p + t (q - p) inside the circle; widens [lo, hi].
void widen_by_circle(const Point& p, const Point& q, double cx, double cy, double r, double& lo,
                     double& hi) {
    // Solves |p + t (q - p) - centre| = r as a quadratic in t. From (0,0) to (10,0) with radius 3
    // around (10,0): a = 100, b = -200, c = 91, root = 60, so t runs from 0.7 to 1.3 and is cut to
    // 1. p and q must differ, since a is a divisor.
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double fx = double(p.x) - cx, fy = double(p.y) - cy;
    const double a = dx * dx + dy * dy;
    const double b = 2 * (fx * dx + fy * dy);
    const double c = fx * fx + fy * fy - r * r;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    const double t0 = std::max(0., (-b - root) / (2 * a));
    const double t1 = std::min(1., (-b + root) / (2 * a));
    // The full line meets the circle, but beyond the ends of the segment.
    if (t0 > t1)
        return;
    lo = std::min(lo, t0);
    hi = std::max(hi, t1);
}

// Parameter range of p + t (q - p) inside the rectangle from a to b of half
// width r; widens [lo, hi].
void widen_by_band(const Point& p, const Point& q, const Point& a, const Point& b, double r,
                   double& lo, double& hi) {
    // Divides by the length of a->b, so a and b must be apart; segment_hits_capsule calls this
    // only when they are more than epsilon apart.
    const double len = distance(a, b);
    const double ux = (double(b.x) - a.x) / len, uy = (double(b.y) - a.y) / len;
    // p and the direction in the frame of a->b.
    const double px = double(p.x) - a.x, py = double(p.y) - a.y;
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double along0 = px * ux + py * uy, across0 = -px * uy + py * ux;
    const double along_d = dx * ux + dy * uy, across_d = -dx * uy + dy * ux;
    // Starts with the whole segment and narrows it by one pair of parallel sides at a time; what
    // is left lies between both pairs.
    double t0 = 0, t1 = 1;
    const auto clip = [&](double start, double delta, double min, double max) {
        // Moving parallel to this pair of sides, the segment is between them over its whole length
        // or nowhere.
        if (delta == 0)
            return start >= min && start <= max;
        double e0 = (min - start) / delta, e1 = (max - start) / delta;
        if (e0 > e1)
            std::swap(e0, e1);
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        return t0 <= t1;
    };
    if (!clip(along0, along_d, 0, len) || !clip(across0, across_d, -r, r))
        return;
    lo = std::min(lo, t0);
    hi = std::max(hi, t1);
}

// Projects the point on a->b and clamps to the ends. When a equals b, t stays 0 and the result is
// the distance to a.
double point_segment_distance(double x, double y, const Point& a, const Point& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0., 1.);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// The ends of one contour in placement order with their positions, for the
// bisections below.
struct PlacedEnds {
    // Parallel to positions: positions[i] belongs to ends[i]. The copy stays valid during the
    // marking, which changes free lengths and flags but no positions.
    std::vector<ContourEnd*> ends;
    std::vector<double> positions;
};

// Cuts back the free boundary of every end where the boundary passes within
// colliding distance of a line's middle part (the line less clip at each end).
void mark_boundary_near_infill(BoundaryGraph& graph, const Polylines& lines, const BoundingBox& box,
                               double clip, double colliding) {
    // Placed in increasing position, but for an end on the first point reached
    // by the closing segment, which comes last.
    std::vector<PlacedEnds> sorted(graph.contours.size());
    for (size_t c = 0; c < graph.contours.size(); ++c) {
        PlacedEnds& s = sorted[c];
        s.ends = graph.contour_ends[c];
        s.positions.reserve(s.ends.size());
        for (const ContourEnd* e : s.ends)
            s.positions.push_back(e->position);
    }
    const std::vector<size_t> map = grid_contour_map(
        graph.contours.size(), [&](size_t c) { return graph.contours[c].size() >= 2; });

    SegmentGrid grid;
    BoundingBox grid_box = box;
    // The corners searched below lie up to sqrt(2), about 1.415, times colliding away from the
    // line's points, so this margin keeps them in the grid's box for lines inside box.
    grid_box.inflate(1.43 * colliding);
    grid.set_box(grid_box);
    // With the lengths build_boundary_graph passes, a cell is wider than the capsule (over 1.7
    // against 1.6 spacings). No whole cell then fits between the two long sides, and searching the
    // cells along those sides is enough.
    grid.build_from_point_lists(graph.contours, int32_t(std::max(colliding, clip) + grid_cell),
                                false);

    const double r = colliding;
    std::vector<std::pair<uint64_t, uint64_t>> cells;
    for (const Polyline& line : lines) {
        const Points& pts = line.points;
        if (pts.size() < 2)
            continue;
        const auto start = point_along(pts, clip, false);
        const auto end = point_along(pts, clip, true);
        // Nothing is left between the clips. A line of length 30 clipped by 15 at each end gives
        // the same point twice and is skipped.
        if (!start || !end || start->first > end->first ||
            (start->first == end->first && start->second >= end->second))
            continue;
        for (size_t s = start->first; s <= end->first; ++s) {
            const Point a =
                s == start->first ? interpolate(pts[s], pts[s + 1], start->second) : pts[s];
            const Point b =
                s == end->first ? interpolate(pts[s], pts[s + 1], end->second) : pts[s + 1];
            double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double len = std::hypot(dx, dy);
            if (len > 0) {
                dx /= len;
                dy /= len;
            }
            const double nx = dy, ny = -dx;
            BoundingBox seg_box(Point(std::min(a.x, b.x), std::min(a.y, b.y)),
                                Point(std::max(a.x, b.x), std::max(a.y, b.y)));
            // Bounds of the capsule, used to reject contour segments cheaply before the exact
            // test.
            seg_box.min -= Point(int32_t(r + epsilon), int32_t(r + epsilon));
            seg_box.max += Point(int32_t(r + epsilon), int32_t(r + epsilon));

            const auto visit = [&](uint64_t row, uint64_t col) {
                for (const auto& [gc, segment] : grid.cell_entries(row, col)) {
                    const size_t c = map[gc];
                    const PlacedEnds& ends = sorted[c];
                    if (ends.ends.empty())
                        continue;
                    const Points& contour = graph.contours[c];
                    const Point& p = contour[segment];
                    // The segment after the last point closes the contour back to the first.
                    const Point& q = contour[segment + 1 == contour.size() ? 0 : segment + 1];
                    if (std::max(p.x, q.x) < seg_box.min.x || std::min(p.x, q.x) > seg_box.max.x ||
                        std::max(p.y, q.y) < seg_box.min.y || std::min(p.y, q.y) > seg_box.max.y)
                        continue;
                    const auto hit = segment_hits_capsule(p, q, a, b, r);
                    if (!hit)
                        continue;
                    const std::vector<double>& positions = graph.positions[c];
                    const double total = positions.back();
                    const double seg_end = positions[segment + 1];
                    // Position where the hit begins; h is where it ends. Both are capped so that
                    // rounding cannot carry them past the segment. For the closing segment the cap
                    // is the full contour length, held in the additional last entry of positions.
                    const double m = std::min(positions[segment] + hit->first, seg_end);
                    const double h = std::min(positions[segment] + hit->second, seg_end);
                    // A position beyond the last end wraps round to the first one.
                    const auto first_at_least = [&](double v) {
                        const auto it =
                            std::lower_bound(ends.positions.begin(), ends.positions.end(), v);
                        return it == ends.positions.end()
                                   ? ends.ends.front()
                                   : ends.ends[size_t(it - ends.positions.begin())];
                    };
                    // o becomes the end at or after the hit and t the end at or before it. With
                    // ends at 10, 40 and 90 on a contour of 100 and a hit from 30 to 50, o is 90
                    // and t is 10. The end at 40 lies between them and loses both sides; t keeps
                    // 20 forwards and o keeps 40 backwards.
                    ContourEnd* o = first_at_least(h);
                    ContourEnd* t = first_at_least(m);
                    if (ends.ends.size() == 1)
                        t = o = ends.ends.front();
                    else if (t->position != m)
                        t = t->prev;
                    // A hit of no length at an end's own position would
                    // otherwise walk the whole ring.
                    if (t != o)
                        for (ContourEnd* between = t->next; between != o; between = between->next)
                            between->take_all();
                    // Wraps when the hit and t lie on different sides of the contour's first
                    // point.
                    const double t_free = wrapped_length(m - t->position, total);
                    if (t_free < t->free_length_next) {
                        t->free_length_next = t_free;
                        t->next_clipped = true;
                    }
                    const double o_free = wrapped_length(o->position - h, total);
                    if (o_free < o->free_length_prev) {
                        o->free_length_prev = o_free;
                        o->prev_clipped = true;
                    }
                }
                return true;
            };
            const auto corner = [&](double along, double across, const Point& base) {
                return Point(int32_t(base.x + along * dx + across * nx),
                             int32_t(base.y + along * dy + across * ny));
            };
            // The two long sides of the capsule cross nearly the same cells: each
            // cell is searched once. A hit met again would change nothing, as
            // every hit only shortens free lengths and sets flags.
            cells.clear();
            const auto collect = [&cells](uint64_t row, uint64_t col) {
                if (std::find(cells.begin(), cells.end(), std::pair(row, col)) == cells.end())
                    cells.emplace_back(row, col);
                return true;
            };
            // Running from r before a to r past b covers the round caps as well as the straight
            // sides.
            grid.visit_cells_along_segment(corner(-r, r, a), corner(r, r, b), collect);
            grid.visit_cells_along_segment(corner(-r, -r, a), corner(r, -r, b), collect);
            for (const auto& [row, col] : cells)
                visit(row, col);
        }
    }
}

} // namespace

// Swapping the arguments gives the distance walked backwards. Two ends at one position are 0
// apart, and so is an end from itself.
double BoundaryGraph::forward_distance(const ContourEnd& from, const ContourEnd& to) const {
    return wrapped_length(to.position - from.position, contour_length(from.contour));
}

// The capsule is the union of two circles and a rectangle. It is convex, so a segment meets it in
// a single stretch, and the smallest and largest t over the three parts bound it exactly. The
// result is in distances from p: for (0,0) to (10,0) against (5,-5) to (5,5) with radius 2 the
// range is 0.3 to 0.7, returned as 3 and 7.
std::optional<std::pair<double, double>> segment_hits_capsule(const Point& p, const Point& q,
                                                              const Point& a, const Point& b,
                                                              double radius) {
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double l2 = dx * dx + dy * dy;
    const double ab = distance(a, b);
    const double mab_x = 0.5 * (double(a.x) + b.x), mab_y = 0.5 * (double(a.y) + b.y);
    const double l = std::sqrt(l2);
    // Too short to divide by its length: the midpoint decides for the whole segment.
    if (l2 < epsilon * epsilon) {
        const double mx = 0.5 * (double(p.x) + q.x), my = 0.5 * (double(p.y) + q.y);
        const double d = ab <= epsilon ? std::hypot(mx - mab_x, my - mab_y)
                                       : point_segment_distance(mx, my, a, b);
        if (d <= radius)
            return std::make_pair(0., l);
        return std::nullopt;
    }
    // An inverted range stands for no hit; each part that is hit widens it.
    double lo = std::numeric_limits<double>::max(), hi = -std::numeric_limits<double>::max();
    if (ab <= epsilon) {
        widen_by_circle(p, q, mab_x, mab_y, radius, lo, hi);
    } else {
        widen_by_circle(p, q, a.x, a.y, radius, lo, hi);
        widen_by_circle(p, q, b.x, b.y, radius, lo, hi);
        widen_by_band(p, q, a, b, radius, lo, hi);
    }
    if (lo > hi)
        return std::nullopt;
    return std::make_pair(lo * l, hi * l);
}

BoundaryGraph build_boundary_graph(const Polylines& lines,
                                   const std::vector<const Polygon*>& boundary,
                                   const BoundingBox& box, double spacing) {
    BoundaryGraph graph;
    graph.contours.resize(boundary.size());
    graph.positions.resize(boundary.size());
    graph.contour_ends.resize(boundary.size());
    // Sized once and not resized afterwards, because contour_ends, next and prev hold the
    // addresses of its elements. Line i owns elements 2 * i and 2 * i + 1.
    graph.ends.resize(2 * lines.size());

    // Place every line end on its nearest boundary segment.
    std::vector<FoundEnd> found;
    {
        BoundingBox grid_box = box;
        grid_box.inflate(epsilon);
        NearestBoundarySegment nearest(boundary, grid_box, grid_cell);
        const std::vector<size_t> map = grid_contour_map(
            boundary.size(), [&](size_t c) { return !boundary[c]->points.empty(); });
        found.reserve(graph.ends.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const Points& pts = lines[i].points;
            if (pts.empty())
                continue;
            for (size_t side = 0; side < 2; ++side) {
                const GridClosestPoint hit =
                    nearest.find(side == 0 ? pts.front() : pts.back(), 100);
                // An end without a hit is placed on no contour and joins no ring, though its
                // element in graph.ends remains.
                if (hit.found())
                    found.push_back({2 * i + side, map[hit.contour_idx], hit.point_idx, hit.t});
            }
        }
    }
    // The rebuild consumes found in a single pass, so it must be in contour, segment and t order.
    // Ends at exactly the same place keep the order of their lines.
    std::stable_sort(found.begin(), found.end(), [](const FoundEnd& a, const FoundEnd& b) {
        return std::tie(a.contour, a.segment, a.t) < std::tie(b.contour, b.segment, b.t);
    });

    // Rebuild each contour with the ends inserted after their segment's first point.
    auto next_found = found.begin();
    for (size_t c = 0; c < boundary.size(); ++c) {
        const Points& source = boundary[c]->points;
        Points& rebuilt = graph.contours[c];
        rebuilt.reserve(source.size() +
                        2 * size_t(std::count_if(next_found, found.end(), [c](const FoundEnd& f) {
                            return f.contour == c;
                        })));
        std::vector<ContourEnd*>& placed = graph.contour_ends[c];
        std::vector<ContourEnd*> closing_on_first;
        const auto place = [&](ContourEnd& end, size_t point) {
            end.contour = c;
            end.point = point;
            placed.push_back(&end);
        };
        for (size_t k = 0; k < source.size(); ++k) {
            // An end inserted exactly on this vertex is already there, and the vertex is not added
            // a second time.
            if (rebuilt.empty() || rebuilt.back() != source[k])
                rebuilt.push_back(source[k]);
            for (;
                 next_found != found.end() && next_found->contour == c && next_found->segment == k;
                 ++next_found) {
                ContourEnd& end = graph.ends[next_found->end];
                const Polyline& line = lines[next_found->end / 2];
                const Point& own =
                    next_found->end % 2 == 0 ? line.points.front() : line.points.back();
                if (k + 1 == source.size() && own == rebuilt.front()) {
                    // On the closing segment, at the first point: comes last.
                    end.contour = c;
                    // Its position is thus 0 and not the full length. The distance from an end at
                    // 80 on a contour of 100 still comes out right, as 0 - 80 wraps to 20.
                    end.point = 0;
                    closing_on_first.push_back(&end);
                    continue;
                }
                // The line's own end point goes into the contour, not its projection, so that
                // paths along the contour meet the line without a gap. Ends at the same point
                // share one index.
                if (rebuilt.back() != own)
                    rebuilt.push_back(own);
                place(end, rebuilt.size() - 1);
            }
        }
        placed.insert(placed.end(), closing_on_first.begin(), closing_on_first.end());
        // Closes the ring in placement order; a single end becomes its own neighbour on both
        // sides.
        for (size_t k = 0; k < placed.size(); ++k) {
            placed[k]->next = placed[(k + 1) % placed.size()];
            placed[(k + 1) % placed.size()]->prev = placed[k];
        }

        // Holds one entry more than there are points: the last is the full length including the
        // closing segment.
        std::vector<double>& positions = graph.positions[c];
        positions.reserve(rebuilt.size() + 1);
        positions.push_back(0);
        for (size_t k = 1; k < rebuilt.size(); ++k)
            positions.push_back(positions.back() + distance(rebuilt[k - 1], rebuilt[k]));
        positions.push_back(positions.back() +
                            (rebuilt.empty() ? 0. : distance(rebuilt.back(), rebuilt.front())));
        const double total = positions.back();
        for (ContourEnd* end : placed)
            end->position = positions[end->point];
        for (ContourEnd* end : placed) {
            // The distance from the end to itself would come out as 0, although the whole contour
            // is free.
            if (end->alone()) {
                end->free_length_prev = end->free_length_next = total;
            } else {
                end->free_length_prev = wrapped_length(end->position - end->prev->position, total);
                end->free_length_next = wrapped_length(end->next->position - end->position, total);
            }
        }
    }

    // Has to come last, as it cuts back the free lengths set above and walks the finished rings.
    // The clip leaves out the stretch of each line near its own ends, which would otherwise hit
    // the contour they sit on.
    mark_boundary_near_infill(graph, lines, box, 1.7 * spacing, 0.8 * spacing);
    return graph;
}

namespace {

// The index after (forward) or before k on a contour of n points.
size_t step(size_t k, size_t n, bool forward) {
    if (forward)
        return k + 1 == n ? 0 : k + 1;
    return k == 0 ? n - 1 : k - 1;
}

// Leaves out point i, which the caller's path already ends with, and includes j. Nothing is added
// when i equals j, and j must be a valid index or the loop never ends.
void append_contour(const BoundaryGraph& graph, size_t contour, size_t i, size_t j, bool forward,
                    Points& out) {
    const Points& pts = graph.contours[contour];
    for (size_t k = i; k != j;) {
        k = step(k, pts.size(), forward);
        out.push_back(pts[k]);
    }
}

// Walks from i until length is used up or j is reached, and returns the length walked. Unlike
// append_contour, i equal to j means a whole turn, because j is tested only after a step.
double append_contour_limited(const BoundaryGraph& graph, size_t contour, size_t i, size_t j,
                              double length, bool forward, Points& out) {
    const Points& pts = graph.contours[contour];
    const std::vector<double>& positions = graph.positions[contour];
    const double total = positions.back();
    double previous = 0;
    for (size_t k = i, steps = 0; steps < pts.size(); ++steps) {
        const size_t from = k;
        k = step(k, pts.size(), forward);
        // Back at i after a whole turn: the full length, not 0.
        const double d = k == i ? total
                                : wrapped_length(forward ? positions[k] - positions[i]
                                                         : positions[i] - positions[k],
                                                 total);
        // The length runs out on this segment. With points at 0, 30 and 70 and a length of 50, the
        // fraction is (50 - 30) / (70 - 30) = 0.5. For a positive length the divisor is positive
        // too, since length was beyond previous.
        if (length <= d) {
            out.push_back(interpolate(pts[from], pts[k], (length - previous) / (d - previous)));
            return length;
        }
        out.push_back(pts[k]);
        // j came first, so the result is shorter than length.
        if (k == j)
            return d;
        previous = d;
    }
    return previous;
}

} // namespace

void append_contour_forward(const BoundaryGraph& graph, size_t contour, size_t i, size_t j,
                            Points& out) {
    append_contour(graph, contour, i, j, true, out);
}

void append_contour_backward(const BoundaryGraph& graph, size_t contour, size_t i, size_t j,
                             Points& out) {
    append_contour(graph, contour, i, j, false, out);
}

double append_contour_forward_limited(const BoundaryGraph& graph, size_t contour, size_t i,
                                      size_t j, double length, Points& out) {
    return append_contour_limited(graph, contour, i, j, length, true, out);
}

double append_contour_backward_limited(const BoundaryGraph& graph, size_t contour, size_t i,
                                       size_t j, double length, Points& out) {
    return append_contour_limited(graph, contour, i, j, length, false, out);
}

// Joins second to first along the contour. first must end at e's point and second must start at
// n's point, in the order they are to be walked. second itself is not changed. Both ends must be
// on the same contour, as the ring walk below stops only at n.
void append_contour_path(BoundaryGraph& graph, Polyline& first, Polyline& second, ContourEnd& e,
                         ContourEnd& n, bool forward) {
    Points& out = first.points;
    first.fitting.clear();
    if (forward)
        append_contour_forward(graph, e.contour, e.point, n.point, out);
    else
        append_contour_backward(graph, e.contour, e.point, n.point, out);
    // Skips second's first point, which the contour walk has just added as n's point.
    if (!second.points.empty())
        out.insert(out.end(), second.points.begin() + 1, second.points.end());
    // The path now occupies the boundary between e and n, so the facing sides of both are taken,
    // and ends passed on the way lose both sides.
    if (forward) {
        e.take_next();
        n.take_prev();
        for (ContourEnd* between = e.next; between != &n; between = between->next)
            between->take_all();
    } else {
        e.take_prev();
        n.take_next();
        for (ContourEnd* between = e.prev; between != &n; between = between->prev)
            between->take_all();
    }
    e.used = n.used = true;
}

// Extends the line from e along the contour towards n by at most length, without reaching n. Does
// nothing when e is already used or has no free boundary in that direction.
void append_anchor(BoundaryGraph& graph, Polyline& line, ContourEnd& e, ContourEnd& n, bool forward,
                   double length, double half_width) {
    if (e.used)
        return;
    const double free = forward ? e.free_length_next : e.free_length_prev;
    if (free <= epsilon)
        return;
    const Point& at = graph.point_of(e);
    // The walk can only append at the back. For an anchor at the line's front the points are set
    // aside, the anchor is built alone and then reversed in front of them: walked points A, B and
    // a line S, T become B, A, S, T.
    const bool at_start = !line.points.empty() && line.points.front() == at;
    Points saved;
    if (at_start)
        saved.swap(line.points);
    line.fitting.clear();
    // Set before the limit is known, so e counts as used even if the anchor turns out too short to
    // add.
    e.used = true;
    const double total = graph.contour_length(e.contour);
    const auto walk = [&](double limit) {
        if (forward)
            append_contour_forward_limited(graph, e.contour, e.point, n.point, limit, line.points);
        else
            append_contour_backward_limited(graph, e.contour, e.point, n.point, limit, line.points);
    };
    // With no other end to walk to, the anchor goes round towards e itself and stops half_width
    // short of a full turn. Both sides are taken, as either direction is the same boundary.
    if (&n == &e) {
        const double limit = std::min(std::max(0., std::min(length, total - half_width)), free);
        e.take_prev();
        e.take_next();
        if (limit > epsilon)
            walk(limit);
    } else {
        const double d = forward ? graph.forward_distance(e, n) : graph.forward_distance(n, e);
        // With length 100, 80 free, n at 90 and half_width 20 the anchor gets min(100, 80, 70) =
        // 70. A negative gap, when n is closer than half_width, becomes 0.
        const double limit = std::max(0., std::min({length, free, d - half_width}));
        if (forward)
            e.take_next();
        else
            e.take_prev();
        if (limit > epsilon) {
            double& opposite = forward ? n.free_length_prev : n.free_length_next;
            // n may come back only as far as the anchor's tip: in a gap of 90 with an anchor of 70
            // it keeps 20. A length already shorter than that stays.
            if (d - limit < opposite) {
                opposite = d - limit;
                (forward ? n.prev_clipped : n.next_clipped) = true;
            }
            walk(limit);
        }
    }
    if (at_start) {
        std::reverse(line.points.begin(), line.points.end());
        line.points.insert(line.points.end(), saved.begin(), saved.end());
    }
}

} // namespace Plyvex
