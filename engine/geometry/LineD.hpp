#pragma once

// A segment in millimetres, double precision: the unscaled counterpart of
// Line for the code that works in printer coordinates.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Vec.hpp"

#include <vector>

namespace Plyvex {

struct LineD {
    Vec2d a = Vec2d::Zero();
    Vec2d b = Vec2d::Zero();

    LineD() = default;
    LineD(const Vec2d& start, const Vec2d& end) : a(start), b(end) {}
    friend bool operator==(const LineD& l, const LineD& r) { return l.a == r.a && l.b == r.b; }
};

using LinesD = std::vector<LineD>;

// Squared distance from p to the segment; foot receives the nearest point
// (the start for a degenerate segment, an end beyond either end).
double segmentd_foot_point_sq_distance(const LineD& line, const Vec2d& p, Vec2d& foot);

// Every edge of every contour and hole, the closing edges included, in
// millimetres.
LinesD expolygons_to_linesf(const ExPolygons& expolygons);

} // namespace Plyvex
