#pragma once

#include "engine/geometry/Polygon.hpp"

#include <vector>

namespace Plyvex {

// Where the ring's edges cross the line y = at (across_y) or x = at: the
// other coordinate of each crossing, appended to `out` unsorted. An edge
// crosses when its ends lie on either side, an end on the line counting as
// below it.
void append_line_crossings(const Polygon& ring, double at, bool across_y, std::vector<double>& out);

} // namespace Plyvex
