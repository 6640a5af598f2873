#pragma once

// Round holes that run straight through layers printed as regular polygons
// whose inscribed circle is the hole (polyholes), optionally turned from
// layer to layer. PrintObject::convert_holes_to_polyholes does the
// conversion on an object's sliced layers.

#include "engine/geometry/Polygon.hpp"

#include <cstdint>

namespace Plyvex {

// The polyhole of a hole of radius `radius` around `center` (scaled units)
// for the nozzle: one polygon, or five turned by a fifth of a side each,
// listed as turns 0, 2, 4, 1, 3 so that consecutive layers turn by two.
// Clockwise, as holes are; at least three sides.
Polygons build_polyholes(const Point& center, int32_t radius, int32_t nozzle_diameter,
                         bool twisted);

} // namespace Plyvex
