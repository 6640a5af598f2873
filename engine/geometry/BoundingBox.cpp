/*
 * Builds and changes axis-aligned boxes on the integer grid and computes the extents of points,
 * lines and rotated shapes. The defined flag tells whether a box counts: including an undefined
 * box changes nothing.
 */
#include "engine/geometry/BoundingBox.hpp"

#include "engine/geometry/BoxGrowth.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// Extremes of a non-empty list.
void extremes(const Points& points, Point& lo, Point& hi) {
    lo = hi = points.front();
    for (const Point& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
}

} // namespace

BoundingBox::BoundingBox(const Point& pmin, const Point& pmax)
    : min(pmin), max(pmax), defined(pmin.x < pmax.x && pmin.y < pmax.y) {}

BoundingBox::BoundingBox(const Points& points) {
    if (points.empty())
        return;
    extremes(points, min, max);
    // A single point or an axis-parallel line fills min and max but leaves the box undefined, as
    // both sides must be longer than zero.
    defined = min.x < max.x && min.y < max.y;
}

void BoundingBox::include(const Point& p) {
    grow_box(min, max, defined, p, p);
}

void BoundingBox::include(const BoundingBox& other) {
    if (other.defined)
        grow_box(min, max, defined, other.min, other.max);
}

void BoundingBox::include_points(const Points& points) {
    include(BoundingBox(points));
}

Point BoundingBox::midpoint() const {
    return {integer_halving(min.x, max.x), integer_halving(min.y, max.y)};
}

void BoundingBox::inflate(double delta) {
    const int32_t d = round_half_away(delta);
    min -= Point(d, d);
    max += Point(d, d);
}

void BoundingBox::scale_by(double factor) {
    min = {round_toward_zero(min.x * factor), round_toward_zero(min.y * factor)};
    max = {round_toward_zero(max.x * factor), round_toward_zero(max.y * factor)};
}

namespace {

int32_t floor_to_multiple(int32_t v, int32_t step) {
    if (step <= 0)
        return v;
    // Integer division rounds towards zero, so a negative remainder needs one step more: -7 with
    // step 5 gives -10, not -5. A step of zero or less leaves the value as it is.
    const int64_t q = v / step - ((v % step) < 0 ? 1 : 0);
    return int32_t(q * step);
}

} // namespace

void BoundingBox::align_min_to_grid(const Point& step) {
    if (!defined)
        return;
    // Only the minimum moves, and only downwards, so the box never loses area it covered.
    min.x = floor_to_multiple(min.x, step.x);
    min.y = floor_to_multiple(min.y, step.y);
}

BoundingBox BoundingBox::rotated(double angle) const {
    BoundingBox out;
    // All four corners are needed, since after a turn any of them can be an extreme.
    for (const Point& corner : {min, max, Point(min.x, max.y), Point(max.x, min.y)})
        out.include(point_rotated_by_angle(corner, angle));
    return out;
}

BoundingBox extents_of_point_lists(const std::vector<Points>& lists) {
    BoundingBox out;
    for (const Points& points : lists) {
        if (points.empty())
            continue;
        BoundingBox box;
        extremes(points, box.min, box.max);
        // Set by hand so that flat lists and single points count too, unlike in the constructor
        // from points.
        box.defined = true;
        out.include(box);
    }
    return out;
}

BoundingBox extents_of_lines(const Lines& lines) {
    BoundingBox out;
    for (const Line& line : lines) {
        out.include(line.a);
        out.include(line.b);
    }
    return out;
}

BoundingBox extents_rotated(const Points& points, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    BoundingBox out;
    // Works on copies, so the caller's points stay unrotated. Turning the points themselves can
    // give a tighter box than turning their bounding box.
    for (Point p : points) {
        point_rotate_cos_sin(p, c, s);
        out.include(p);
    }
    return out;
}

} // namespace Plyvex
