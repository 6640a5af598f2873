#pragma once

#include "engine/geometry/Point.hpp"

#include <algorithm>

namespace Plyvex {

// Growing a box (min, max, defined) by the extent [lo, hi] of a point or of
// another box, for every box type: an undefined box takes the extent as is,
// since its min/max hold no meaningful corner yet.

inline Point component_min(const Point& a, const Point& b) {
    return Point(std::min(a.x, b.x), std::min(a.y, b.y));
}
inline Point component_max(const Point& a, const Point& b) {
    return Point(std::max(a.x, b.x), std::max(a.y, b.y));
}
template <typename V>
V component_min(const V& a, const V& b) {
    return a.cwiseMin(b);
}
template <typename V>
V component_max(const V& a, const V& b) {
    return a.cwiseMax(b);
}

template <typename V>
void grow_box(V& min, V& max, bool& defined, const V& lo, const V& hi) {
    if (!defined) {
        min = lo;
        max = hi;
        defined = true;
        return;
    }
    min = component_min(min, lo);
    max = component_max(max, hi);
}

} // namespace Plyvex
