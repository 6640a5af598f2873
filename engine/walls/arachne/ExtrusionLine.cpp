/*
 * Measures and simplifies wall lines whose width varies from junction to junction, and converts
 * them to extrusion paths. Simplification walks the junctions once, weighing the area cut off
 * since the last one kept against the change in line width. Both conversions, from a line and from
 * Clipper paths, build a thick polyline with two widths per segment and share one helper that
 * appends the result to the caller's paths.
 */
#include "engine/walls/arachne/ExtrusionLine.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Rounding.hpp"
#include "engine/slicing/ExtrusionMultiPath.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Plyvex::Arachne {

namespace {

int64_t squared_distance64(const Point& a, const Point& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return dx * dx + dy * dy;
}

// Twice the signed area of the triangle formed with the origin. Summed over the edges of a closed
// polygon, these values give twice its signed area.
int64_t cross(const Point& a, const Point& b) {
    return int64_t(a.x) * b.y - int64_t(a.y) * b.x;
}

// Drops the junctions closer than this (squared) to the last one kept.
constexpr int64_t min_kept_sq_length = 25000;
// Limits under which a junction counts as lying on its neighbours' line.
constexpr int64_t max_collinear_height_sq = 1000;
// A plain distance of about 1000 units, whereas the two limits above are squared.
constexpr double max_collinear_distance = 0.001 / 0.000001;

void append_thick_polyline(ExtrusionPaths& destination, const ThickPolyline& thick,
                           ExtrusionRole role, const Flow& flow) {
    ExtrusionMultiPath multi = thick_polyline_to_multi_path(
        thick, role, flow, wall_line_width_tolerance, wall_line_merge_tolerance);
    if (destination.empty()) {
        destination = std::move(multi.paths);
        return;
    }
    destination.insert(destination.end(), std::make_move_iterator(multi.paths.begin()),
                       std::make_move_iterator(multi.paths.end()));
}

// Widths per segment: w0, w1, then w(k-1), w(k) for every further vertex.
template <class Widths>
void fill_segment_widths(ThickPolyline& thick, size_t count, Widths width_at) {
    // Needs a count of at least 1, because the subtraction is unsigned. Vertex widths 400, 420,
    // 440 become 400, 420, 420, 440: each inner vertex ends one segment and starts the next.
    thick.width.reserve(2 * (count - 1));
    for (size_t k = 1; k < count; ++k) {
        thick.width.push_back(double(width_at(k - 1)));
        thick.width.push_back(double(width_at(k)));
    }
}

} // namespace

int64_t ExtrusionLine::length() const {
    if (junctions.empty())
        return 0;
    int64_t total = 0;
    for (size_t i = 1; i < junctions.size(); ++i)
        total += truncated_distance(junctions[i - 1].point, junctions[i].point);
    // If the start is already stored again at the end, this closing segment adds zero.
    if (is_closed)
        total += truncated_distance(junctions.back().point, junctions.front().point);
    return total;
}

bool ExtrusionLine::isClockwiseLoop() const {
    if (!is_closed)
        return false;
    Points points;
    points.reserve(junctions.size());
    for (const ExtrusionJunction& j : junctions)
        points.push_back(j.point);
    return Polygon(std::move(points)).signed_area() < 0;
}

// Estimates how much extruded area changes when b is dropped and a single segment of average width
// runs from a to c.
int64_t ExtrusionLine::areaDeviation(const ExtrusionJunction& a, const ExtrusionJunction& b,
                                     const ExtrusionJunction& c) {
    const int64_t ab = truncated_distance(a.point, b.point);
    const int64_t bc = truncated_distance(b.point, c.point);
    const int64_t wd =
        std::max(std::abs(int64_t(c.width) - b.width), std::abs(int64_t(b.width) - a.width));
    if (wd <= 1)
        return wd * std::min(ab, bc);
    // Three coincident junctions: dropping the middle one changes nothing.
    if (ab + bc == 0)
        return 0;
    const int64_t ab_w = (int64_t(a.width) + b.width) / 2;
    const int64_t bc_w = (int64_t(b.width) + c.width) / 2;
    const int64_t sum = ab * ab_w + bc * bc_w;
    // The average is weighted by length. Segments of 1000 and 2000 with mean widths 400 and 450
    // give 1300000 / 3000 = 433; on a straight line the result is |1300000 - 3000 * 433| = 1000,
    // purely from integer division. At a bend the shorter ac adds to the deviation.
    const int64_t average = sum / (ab + bc);
    const int64_t ac = truncated_distance(a.point, c.point);
    return std::abs(sum - ac * average);
}

// Expects a closed line to repeat its first junction at the end. Each junction is dropped, kept,
// or merged with the previous one into a new corner; an open line keeps its last junction
// unconditionally.
void ExtrusionLine::simplify(int64_t smallest_segment_sq, int64_t allowed_error_sq,
                             int64_t max_area_deviation) {
    const size_t n = junctions.size();
    if ((is_closed && n <= 3) || (!is_closed && n <= 2))
        return;
    std::vector<ExtrusionJunction> result;
    result.reserve(n);
    result.push_back(junctions[0]);
    ExtrusionJunction previous = junctions[0];
    // On a closed line the last junction is the start again, so the one before the start is at n -
    // 2.
    ExtrusionJunction previous_previous = is_closed ? junctions[n - 2] : junctions[0];
    int64_t accumulated = cross(junctions[0].point, junctions[1].point);
    const size_t last = is_closed ? n - 1 : n - 2;
    for (size_t i = 1; i <= last; ++i) {
        const ExtrusionJunction current = i == n - 1 ? result.front() : junctions[i];
        // Once the kept and remaining junctions total three, all the rest are kept, so a closed
        // line never shrinks below three stored junctions. It also ensures that result[1] exists
        // when the wrap below reads it at i = n - 1.
        if (is_closed && result.size() + n - i <= 3) {
            result.push_back(current);
            continue;
        }
        // A closed line wraps onto its already simplified start.
        const ExtrusionJunction next =
            is_closed && i + 2 >= n ? result[i + 2 - n] : junctions[i + 1];
        const int64_t removed = cross(current.point, next.point);
        const int64_t closing = cross(next.point, previous.point);
        // The sum runs along the original edges from the last kept junction through the dropped
        // ones, so a series of small removals cannot drift unnoticed. The closing edge is added
        // only for the test, as it changes with each step.
        accumulated += removed;

        const int64_t length2 = squared_distance64(previous.point, current.point);
        if (length2 < min_kept_sq_length)
            continue;
        const int64_t base2 = squared_distance64(previous.point, next.point);
        // The next junction returns to the previous one, so current is the tip of a spike; this
        // also keeps base2 from being a zero divisor.
        if (base2 == 0)
            continue;
        const double area = double(accumulated + closing);
        // Doubled area over base is the height. From (0,0) over (1000,10) to (2000,0) the doubled
        // area is -20000 and base2 is 4000000, so height2 is 100, within the collinear limit.
        const int64_t height2 = int64_t(area * area / double(base2));
        // More than half of the junctions fail one of the first two tests:
        // the deviation is measured only for those that pass both.
        if (height2 <= max_collinear_height_sq &&
            std::sqrt(distance_to_line_squared(current.point, previous.point, next.point).first) <=
                max_collinear_distance &&
            areaDeviation(previous, current, next) <= max_area_deviation)
            continue;

        bool survives = length2 >= smallest_segment_sq || height2 > allowed_error_sq;
        if (!survives) {
            // The limit is squared, so 4 times means twice the length. If the next segment is
            // longer than that, dropping current would turn all of it, so a corner is tried
            // instead.
            if (squared_distance64(current.point, next.point) <= 4 * smallest_segment_sq)
                continue;
            Point x;
            const bool crossed =
                Line(previous_previous.point, previous.point)
                    .infinite_intersection_point(Line(current.point, next.point), x);
            // The corner is accepted only if it lies close to the line through previous and
            // current and near both of them. Nearly parallel segments can meet far away, and then
            // current is kept.
            survives = !crossed ||
                       distance_to_line_squared(x, previous.point, current.point).first >
                           double(allowed_error_sq) ||
                       squared_distance64(x, previous.point) > smallest_segment_sq ||
                       squared_distance64(x, current.point) > smallest_segment_sq;
            if (!survives) {
                // previous and current give way to the corner they point at.
                const ExtrusionJunction corner(x, current.width, current.wall_index);
                // The corner replaces previous in the result. previous_previous stays as it is,
                // since the corner lies on the line from it through previous, apart from rounding.
                result.pop_back();
                accumulated = removed;
                previous = corner;
                result.push_back(corner);
                continue;
            }
        }
        // The area sum restarts at current, whose first outgoing edge is the one just computed.
        accumulated = removed;
        previous_previous = previous;
        previous = current;
        result.push_back(current);
    }
    // The end of the loop may have been dropped or moved, so the start takes its position and the
    // loop stays closed.
    if (is_closed)
        result.front().point = result.back().point;
    else
        result.push_back(junctions[n - 1]);
    junctions = std::move(result);
}

// Does not read is_closed: a loop gets its final segment only from the repeated start junction.
// Four junctions give four points and six widths.
ThickPolyline toThickPolyline(const ExtrusionLine& line) {
    ThickPolyline thick;
    thick.points.reserve(line.junctions.size());
    for (const ExtrusionJunction& j : line.junctions)
        thick.points.push_back(j.point);
    fill_segment_widths(thick, line.junctions.size(),
                        [&line](size_t k) { return line.junctions[k].width; });
    return thick;
}

void appendAsExtrusionPaths(ExtrusionPaths& destination, const ExtrusionLine& line,
                            ExtrusionRole role, const Flow& flow) {
    if (line.junctions.size() < 2)
        return;
    append_thick_polyline(destination, toThickPolyline(line), role, flow);
}

void appendAsExtrusionPaths(ExtrusionPaths& destination, const ClipperLib_Z::ZPaths& paths,
                            ExtrusionRole role, const Flow& flow) {
    for (const ClipperLib_Z::ZPath& path : paths) {
        if (path.size() < 2)
            continue;
        ThickPolyline thick;
        thick.points.reserve(path.size());
        for (const ClipperLib_Z::ZPoint& p : path)
            thick.points.emplace_back(p.x, p.y);
        // The z coordinate of each Clipper point carries the line width at that point.
        fill_segment_widths(thick, path.size(), [&path](size_t k) { return path[k].z; });
        append_thick_polyline(destination, thick, role, flow);
    }
}

// Measures to the infinite line, not the segment: for a (0,0) and b (1000,0), the point (1500,300)
// gives 90000 with foot (1500,0). Coincident a and b fall back to the distance to a, avoiding a
// division by zero.
std::pair<double, Point> distance_to_line_squared(const Point& p, const Point& a, const Point& b) {
    if (a == b)
        return {double(squared_distance64(a, p)), a};
    const Vec2d va = a.to_vec2d(), vb = b.to_vec2d(), vp = p.to_vec2d();
    const Vec2d ab = vb - va;
    const double t = (vp - va).dot(ab) / ab.squaredNorm();
    const Vec2d foot = va + t * ab;
    // The distance uses the exact foot; only the returned point is rounded.
    return {(vp - foot).squaredNorm(),
            Point(round_toward_zero(foot.x()), round_toward_zero(foot.y()))};
}

} // namespace Plyvex::Arachne
