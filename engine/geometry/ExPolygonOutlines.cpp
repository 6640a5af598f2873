/*
 * Copies the outlines of regions into flat lists of polygons or edges, leaving the regions
 * untouched. The functions that return outlines or edges size the list before filling it, so that
 * it is allocated once. The flat lists carry no mark of where a region starts; only the order, and
 * the orientation the regions' producers gave each ring, still tells contours from holes.
 */
#include "engine/geometry/ExPolygonOutlines.hpp"

namespace Plyvex {

Polygons expolygon_to_polygons(const ExPolygon& region) {
    Polygons out;
    out.reserve(1 + region.holes.size());
    out.push_back(region.contour);
    out.insert(out.end(), region.holes.begin(), region.holes.end());
    return out;
}

Polygons expolygon_range_to_polygons(std::span<const ExPolygon> regions) {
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

size_t number_polygons(const ExPolygons& regions) {
    size_t count = 0;
    for (const ExPolygon& r : regions)
        count += 1 + r.holes.size();
    return count;
}

Lines expolygons_edges(const ExPolygons& regions) {
    size_t count = 0;
    for (const ExPolygon& r : regions) {
        count += r.contour.points.size();
        for (const Polygon& hole : r.holes)
            count += hole.points.size();
    }
    Lines out;
    out.reserve(count);
    const auto add = [&out](const Polygon& ring) {
        const Points& p = ring.points;
        // The modulo joins the last point to the first: three points give edges 0-1, 1-2 and 2-0.
        // An empty ring adds nothing, and a single point adds an edge of no length.
        for (size_t i = 0; i < p.size(); ++i)
            out.emplace_back(p[i], p[(i + 1) % p.size()]);
    };
    for (const ExPolygon& r : regions) {
        add(r.contour);
        for (const Polygon& hole : r.holes)
            add(hole);
    }
    return out;
}

} // namespace Plyvex
