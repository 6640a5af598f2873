#pragma once

// Extrusions of one kind made from bare outlines and chains, as the brim and
// the support generators lay them down.

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/slicing/ExtrusionEntity.hpp"

namespace Plyvex {

// One path per polyline of 2 points or more, wrapped in a loop when the
// polyline ends where it starts; the polylines (and their arc spans) are
// taken over and the list is left empty.
void extrusion_entities_append_polylines(ExtrusionEntitiesPtr& entities, Polylines&& polylines,
                                         ExtrusionRole role, double mm3_per_mm, float width,
                                         float height);

// One loop of one closed path per polygon of 3 points or more; the list is
// left empty.
void extrusion_entities_append_loops(ExtrusionEntitiesPtr& entities, Polygons&& polygons,
                                     ExtrusionRole role, double mm3_per_mm, float width,
                                     float height);

} // namespace Plyvex
