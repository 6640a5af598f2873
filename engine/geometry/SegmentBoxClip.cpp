#include "engine/geometry/SegmentBoxClip.hpp"

#include <algorithm>

namespace Plyvex {

namespace {

// One edge of the clip, as the half-plane den * t <= num. num / den is the
// parameter where the line crosses the edge; den < 0 enters the half-plane,
// den > 0 leaves it, den = 0 runs parallel and is inside when num >= 0.
bool clip_edge(double num, double den, double& t0, double& t1) {
    if (den == 0)
        return num >= 0;
    const double r = num / den;
    if (den < 0) {
        if (r > t1)
            return false;
        t0 = std::max(t0, r);
    } else {
        if (r < t0)
            return false;
        t1 = std::min(t1, r);
    }
    return true;
}

} // namespace

bool clip_segment_to_box(const Vec2d& p, const Vec2d& d, const BoundingBox2d& box, double& t0,
                         double& t1) {
    // The left edge starts the range from scratch: entering clamps the start
    // at 0, leaving clamps the end at 1.
    double lo = 0;
    double hi = 1;
    if (d.x() != 0) {
        const double r = (p.x() - box.min.x()) / -d.x();
        if (d.x() > 0) {
            if (r > 1)
                return false;
            lo = r > 0 ? r : 0;
        } else {
            if (r < 0)
                return false;
            hi = std::min(r, 1.0);
        }
    } else if (p.x() < box.min.x()) {
        return false;
    }
    if (!clip_edge(box.max.x() - p.x(), d.x(), lo, hi) ||
        !clip_edge(p.y() - box.min.y(), -d.y(), lo, hi) ||
        !clip_edge(box.max.y() - p.y(), d.y(), lo, hi))
        return false;
    t0 = lo;
    t1 = hi;
    return true;
}

bool clip_vec2d_segment_to_box(Vec2d& start, Vec2d& end, const BoundingBox2d& box) {
    const Vec2d d = end - start;
    double t0 = 0;
    double t1 = 0;
    if (!clip_segment_to_box(start, d, box, t0, t1))
        return false;
    end = start + t1 * d;
    start = start + t0 * d;
    return true;
}

} // namespace Plyvex
