#pragma once

// Regions flattened to their outlines for the operations that take plain
// polygons.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Line.hpp"

#include <cstddef>
#include <span>

namespace Plyvex {

// Contour, then holes, of each region in order.
Polygons expolygon_to_polygons(const ExPolygon& region);
Polygons expolygon_range_to_polygons(std::span<const ExPolygon> regions);
inline Polygons expolygons_to_polygons(const ExPolygons& regions) {
    return expolygon_range_to_polygons(regions);
}
// The contours alone.
Polygons expolygon_contours(const ExPolygons& regions);
// Contours plus holes.
size_t number_polygons(const ExPolygons& regions);
// Every edge of each contour, closing edge included, then of each of its holes.
Lines expolygons_edges(const ExPolygons& regions);

} // namespace Plyvex
