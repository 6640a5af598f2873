/*
 * Decides in integers whether two segments meet, and applies that test to the contour segments
 * listed in a grid cell. The signs of four cross products tell on which side of each segment the
 * other's ends lie; only segments on one line need their extents compared.
 */
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"

#include <algorithm>
#include <cstdlib>

namespace Plyvex {

namespace {

int sign_of_cross(const Point& u, const Point& v) {
    const int64_t c = int64_t(u.x) * v.y - int64_t(u.y) * v.x;
    return (c > 0) - (c < 0);
}

bool intervals_touch(int32_t p0, int32_t p1, int32_t q0, int32_t q1) {
    return std::max(p0, p1) >= std::min(q0, q1) && std::max(q0, q1) >= std::min(p0, p1);
}

} // namespace

bool segments_cross(const Point& s, const Point& e, const Point& a, const Point& b) {
    const Point se = e - s;
    const Point ab = b - a;
    const int sa = sign_of_cross(se, a - s);
    const int sb = sign_of_cross(se, b - s);
    const int ss = sign_of_cross(ab, s - a);
    const int sf = sign_of_cross(ab, e - a);
    // A positive product puts both ends of one segment strictly on the same side of the other's
    // line.
    if (sa * sb > 0 || ss * sf > 0)
        return false;
    if (sa * sb < 0 || ss * sf < 0)
        return true;
    // For (0,0)-(10,0) and (10,0)-(10,10) both products are 0 but sb is 1: a mere shared corner.
    if (sa != 0 || sb != 0)
        return false;
    // On one line: compare the extents along the segment's longer axis.
    if (std::abs(int64_t(se.x)) > std::abs(int64_t(se.y)))
        return intervals_touch(s.x, e.x, a.x, b.x);
    return intervals_touch(s.y, e.y, a.y, b.y);
}

bool SegmentCrossingVisitor::operator()(uint64_t row, uint64_t column) {
    // Reset per cell; a hit ends the walk, so its true is not overwritten.
    crossed = false;
    for (const auto& [c, i] : grid.cell_entries(row, column)) {
        const GridContour& contour = grid.contours()[c];
        if (segments_cross(contour.point(i), contour.segment_end(i), a, b)) {
            crossed = true;
            return false;
        }
    }
    return true;
}

} // namespace Plyvex
