#pragma once

#include "engine/geometry/Polyline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace Plyvex {

// Readable failure output for span comparisons.
inline void PrintTo(const FittedSpan& s, std::ostream* os) {
    *os << "[" << s.start_index << ", " << s.end_index << "] type " << int(s.path_type);
    if (s.arc_data.is_arc)
        *os << " arc " << s.arc_data.start_point << "->" << s.arc_data.end_point << " about "
            << s.arc_data.center << " sweep " << s.arc_data.angle_radians;
}

} // namespace Plyvex

namespace Plyvex::test {

// The spans of a fitted polyline tile [0, n - 1] in order and every arc
// span's type matches its direction.
inline ::testing::AssertionResult spans_tile(const Polyline& pl) {
    if (pl.fitting.empty())
        return ::testing::AssertionSuccess();
    if (pl.points.empty())
        return ::testing::AssertionFailure() << "spans on an empty polyline";
    uint64_t expected_start = 0;
    for (size_t i = 0; i < pl.fitting.size(); ++i) {
        const FittedSpan& s = pl.fitting[i];
        if (s.start_index != expected_start || s.start_index > s.end_index)
            return ::testing::AssertionFailure()
                   << "span " << i << " is [" << s.start_index << ", " << s.end_index
                   << "], expected to start at " << expected_start;
        if (s.is_arc() && s.path_type != arc_path_type(s.arc_data.direction) && s.arc_data.is_arc)
            return ::testing::AssertionFailure() << "span " << i << " type disagrees with arc";
        expected_start = s.end_index;
    }
    if (expected_start != pl.points.size() - 1)
        return ::testing::AssertionFailure()
               << "spans end at " << expected_start << " of " << pl.points.size() << " points";
    return ::testing::AssertionSuccess();
}

// Points every step_deg degrees on a circle about the origin, from start_deg
// to end_deg inclusive (descending when end < start).
inline Points circle_points(double radius, double start_deg, double end_deg, double step_deg) {
    Points out;
    const int n = int(std::lround(std::abs(end_deg - start_deg) / step_deg));
    const double dir = end_deg >= start_deg ? 1 : -1;
    for (int i = 0; i <= n; ++i) {
        const double a = (start_deg + dir * i * step_deg) * std::numbers::pi / 180;
        out.emplace_back(int32_t(std::lround(radius * std::cos(a))),
                         int32_t(std::lround(radius * std::sin(a))));
    }
    return out;
}

// A counter-clockwise arc about the origin from (r, 0) to (0, r).
inline FittedArc quarter_arc(double r) {
    FittedArc arc;
    arc.center = {0, 0};
    arc.radius = r;
    arc.start_point = {int32_t(r), 0};
    arc.end_point = {0, int32_t(r)};
    arc.direction = ArcDirection::CounterClockwise;
    arc.update_angles();
    return arc;
}

} // namespace Plyvex::test
