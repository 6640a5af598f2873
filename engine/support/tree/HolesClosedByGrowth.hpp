#pragma once

// The holes a growth closes without a trace, dropped before it.

#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// The outlines less the holes that growing them by `by` (scaled units, any
// join) surely closes: offset_polygons(result, by) is offset_polygons(
// polygons, by), point for point. The growth offsets each outline on its
// own, a hole as its reverse shrunk, so a hole too narrow to outlast that
// shrink adds nothing to it.
Polygons without_holes_closed_by(const Polygons& polygons, double by);

} // namespace Plyvex
