#pragma once

// The road of the head to the filament-change position without passing over printed
// objects: along the back edge of the excluded bed area to an x where no object stands,
// then straight to the change position. The tool-change templates read the three points.

#include "engine/geometry/Vec.hpp"

#include <array>

namespace Plyvex {

class Print;

// Bed millimetres. Without a start/end pair and a four-point excluded area: (54, 0),
// (54, 0), (54, 245).
std::array<Vec2d, 3> filament_change_travel_points(const Print& print);

} // namespace Plyvex
