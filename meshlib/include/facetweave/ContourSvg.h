#pragma once
// Debug drawing of collision-check contours.

#include <string>
#include <vector>

#include "facetweave/ContourPath.h"

namespace facetweave {

struct collision_check_info {
    Contour contour; // model units; the only member the drawing reads
};

// Draws every record's contour in red, one model unit to 10 output units.
// False when the file cannot be written.
bool contour_to_svg(const std::vector<collision_check_info>& records, const std::string& fileName);

} // namespace facetweave
