#pragma once

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// Thins closed outlines before a costly clip: a vertex is dropped when it, the
// last vertex kept before it and the next vertex after it all lie beyond the
// same side of the box. Vertices are never moved or created, so the part of
// the outline inside the box is unchanged. Points on the border count as
// inside; the box's defined flag is not consulted.

// out is cleared first. With keep_whole, an outline that keeps any vertex
// comes back with all of them. Fewer than three points give nothing.
void crop_points_to_box(const Points& outline, const BoundingBox& box, Points& out,
                        bool keep_whole);

// Each polygon cropped on its own; polygons left empty are dropped, the rest
// keep their order.
Polygons crop_polygons_to_box(const Polygons& polygons, const BoundingBox& box);

// The contour, then each hole, as a flat list (not a region); empty results
// are dropped.
Polygons crop_expolygon_to_box(const ExPolygon& region, const BoundingBox& box, bool keep_whole);
Polygons crop_expolygons_to_box(const ExPolygons& regions, const BoundingBox& box, bool keep_whole);

} // namespace Plyvex
