#pragma once

// The outlines of a list of regions as a flat list of rings.

#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// Each region's contour followed by its holes.
Polygons expolygons_to_polygons(const ExPolygons& regions);
// The contours alone.
Polygons expolygon_contours(const ExPolygons& regions);

} // namespace Plyvex
