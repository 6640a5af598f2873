#pragma once

#include "engine/model/IndexedMesh.hpp"

namespace Plyvex {

// A closed cylinder on the XY plane from z = 0 to `height`, its rim divided into
// ceil(2 pi / angle_step) equal steps starting at (0, radius), faces outward.
IndexedMesh indexed_mesh_cylinder(double radius, double height, double angle_step);

} // namespace Plyvex
