#pragma once

// Regions flattened to their outlines for the operations that take plain
// polygons.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// Contour, then holes, of each region in order.
Polygons expolygon_to_polygons(const ExPolygon& region);
Polygons expolygons_to_polygons(const ExPolygons& regions);
// The contours alone.
Polygons expolygon_contours(const ExPolygons& regions);

} // namespace Plyvex
