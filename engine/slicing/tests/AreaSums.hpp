#pragma once
// Area totals the slicing tests compare results by.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex::test {

// Counter-clockwise outlines count positive.
inline double signed_area_sum(const Polygons& polygons) {
    double sum = 0;
    for (const Polygon& p : polygons)
        sum += p.signed_area();
    return sum;
}

inline double net_area_sum(const ExPolygons& regions) {
    double sum = 0;
    for (const ExPolygon& r : regions)
        sum += r.net_area();
    return sum;
}

} // namespace Plyvex::test
