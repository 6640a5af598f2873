#include "engine/geometry/ExPolygonOutlines.hpp"

namespace Plyvex {

Polygons expolygon_to_polygons(const ExPolygon& region) {
    Polygons out;
    out.reserve(1 + region.holes.size());
    out.push_back(region.contour);
    out.insert(out.end(), region.holes.begin(), region.holes.end());
    return out;
}

Polygons expolygons_to_polygons(const ExPolygons& regions) {
    size_t count = 0;
    for (const ExPolygon& r : regions)
        count += 1 + r.holes.size();
    Polygons out;
    out.reserve(count);
    for (const ExPolygon& r : regions) {
        out.push_back(r.contour);
        out.insert(out.end(), r.holes.begin(), r.holes.end());
    }
    return out;
}

Polygons expolygon_contours(const ExPolygons& regions) {
    Polygons out;
    out.reserve(regions.size());
    for (const ExPolygon& r : regions)
        out.push_back(r.contour);
    return out;
}

} // namespace Plyvex
