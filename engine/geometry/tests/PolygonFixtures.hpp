#pragma once
// Small polygon builders and comparisons shared by the geometry tests.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/ThickPolyline.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Plyvex::test {

// Counter-clockwise axis-aligned rectangle.
inline Polygon rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Polygon clockwise(Polygon p) {
    std::reverse(p.points.begin(), p.points.end());
    return p;
}

// Same ring whatever vertex it starts at.
inline bool same_ring(const Polygon& a, Polygon b) {
    if (a.points.size() != b.points.size() || a.points.empty()) {
        return false;
    }
    const auto it = std::find(b.points.begin(), b.points.end(), a.points.front());
    if (it == b.points.end()) {
        return false;
    }
    std::rotate(b.points.begin(), it, b.points.end());
    return a == b;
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
