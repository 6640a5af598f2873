#pragma once
// Small polygon builders and comparisons shared by the tests.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/ThickPolyline.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::test {

// The point at (x, y) millimetres.
inline Point at_mm(double x, double y) {
    return Point(int32_t(std::lround(x * testing_support::mm)),
                 int32_t(std::lround(y * testing_support::mm)));
}

// Counter-clockwise axis-aligned rectangle.
inline Polygon rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The w x h rectangle with its lower left corner at (x0, y0).
inline ExPolygon rectangle_at(int32_t x0, int32_t y0, int32_t w, int32_t h) {
    return ExPolygon(Polygon({{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}}));
}

inline ExPolygon square_at(int32_t x0, int32_t y0, int32_t side) {
    return rectangle_at(x0, y0, side, side);
}

// The 1000 x 1000 square at the origin, counter-clockwise.
inline const Polygon square_1000 = rectangle(0, 0, 1000, 1000);

inline Polygon clockwise(Polygon p) {
    std::reverse(p.points.begin(), p.points.end());
    return p;
}

// Same ring whatever vertex it starts at.
inline bool same_ring(const Points& a, Points b) {
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    const auto it = std::find(b.begin(), b.end(), a.front());
    if (it == b.end()) {
        return false;
    }
    std::rotate(b.begin(), it, b.end());
    return a == b;
}

inline bool same_ring(const Polygon& a, const Polygon& b) {
    return same_ring(a.points, b.points);
}

inline ThickPolyline thick_chain(Points points, std::vector<double> widths,
                                 std::pair<bool, bool> free_ends = {}) {
    ThickPolyline t;
    t.points = std::move(points);
    t.width = std::move(widths);
    t.endpoints = free_ends;
    return t;
}

} // namespace Plyvex::test
