#pragma once

#include "engine/geometry/clipper/SweepRecords.hpp"

#include <cmath>
#include <cstdint>

// Small exact tests and roundings the sweep and the ring builder share.
namespace Plyvex::ClipperEngine {

// Half away from zero, computed in 64 bits so intermediate values far off the
// grid cannot overflow; callers narrow results that are back in range.
inline int64_t round_wide(double v) {
    constexpr double limit = 9.0e18;
    if (!(v > -limit))
        return -int64_t(limit);
    if (v > limit)
        return int64_t(limit);
    return v >= 0 ? int64_t(v + 0.5) : int64_t(v - 0.5);
}

// X of the edge at height y, a height within the edge's span (so the result
// lies between its ends and needs no range guard: this is the hottest
// rounding of the sweep).
template <class P>
inline int32_t x_at(const SweepEdge<P>& e, int32_t y) {
    if (y == e.top.y)
        return e.top.x;
    const double dx = e.inverse_slope * double(y - e.bottom.y);
    return e.bottom.x + int32_t(dx >= 0 ? dx + 0.5 : dx - 0.5);
}

template <class P>
inline bool slopes_equal(const SweepEdge<P>& a, const SweepEdge<P>& b) {
    return int64_t(a.delta_y) * b.delta_x == int64_t(a.delta_x) * b.delta_y;
}

// How far p lies off the edge's exact line: the distance is cross / length.
struct LineOffset {
    double cross;  // |cross product| of the edge and p - bottom
    double length; // of the edge
};

template <class P>
inline LineOffset exact_line_offset(const SweepEdge<P>& e, const P& p) {
    const int64_t cross =
        (int64_t(p.x) - e.bottom.x) * e.delta_y - (int64_t(p.y) - e.bottom.y) * e.delta_x;
    return {std::fabs(double(cross)),
            std::sqrt(double(e.delta_x) * e.delta_x + double(e.delta_y) * e.delta_y)};
}

// Whether p lies within 1/64 unit of the edge's exact line. Rounded positions
// that agree still leave up to half a unit between two edges, and over a long
// span that is real area.
template <class P>
inline bool near_exact_line(const SweepEdge<P>& e, const P& p) {
    const LineOffset o = exact_line_offset(e, p);
    return 64.0 * o.cross <= o.length;
}

// Whether p lies off the edge's exact line by at most 1/4096 of its distance
// from `to`: seen from `to`, p and the edge differ by an angle below about
// 2.4e-4. Rounded positions that agree leave up to half a unit between two
// edges; near a vertex that is a real angle (a short thin triangle), far from
// it a needle (a turn of a sine below 1e-4).
template <class P>
inline bool near_exact_line_seen_from(const SweepEdge<P>& e, const P& p, const P& to) {
    const LineOffset o = exact_line_offset(e, p);
    const double reach = std::hypot(double(int64_t(to.x) - p.x), double(int64_t(to.y) - p.y));
    return 4096.0 * o.cross <= o.length * reach;
}

template <class P>
inline bool collinear(const P& a, const P& b, const P& c) {
    return (int64_t(a.y) - b.y) * (int64_t(b.x) - c.x) ==
           (int64_t(a.x) - b.x) * (int64_t(b.y) - c.y);
}

// Whether b lies strictly between a and c along their common line.
template <class P>
inline bool lies_between(const P& a, const P& b, const P& c) {
    if (a == c || a == b || c == b)
        return false;
    if (a.x != c.x)
        return (b.x > a.x) == (b.x < c.x);
    return (b.y > a.y) == (b.y < c.y);
}

// Spans that only touch do not overlap.
inline bool spans_overlap(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
    const int32_t amin = a1 < a2 ? a1 : a2, amax = a1 < a2 ? a2 : a1;
    const int32_t bmin = b1 < b2 ? b1 : b2, bmax = b1 < b2 ? b2 : b1;
    return amin < bmax && bmin < amax;
}

} // namespace Plyvex::ClipperEngine
