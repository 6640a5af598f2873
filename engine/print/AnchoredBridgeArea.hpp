#pragma once

// The area a bridge covers once its lines are carried over to their anchors.

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/slicing/Flow.hpp"

namespace Plyvex {

// Lays bridge lines through `area` one spacing of the flow apart in the
// direction `angle` (radians), lengthens each line at both ends to the
// nearest anchor line (and one extrusion width past it) and joins
// neighbouring lines into polygons: the area grown along the bridging
// direction only, as far as the anchors allow. A flow without spacing, or an
// empty area, gives nothing.
Polygons build_anchored_bridge_area(Polygons area, Lines anchors, const Flow& flow, double angle);

} // namespace Plyvex
