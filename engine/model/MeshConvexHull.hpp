#pragma once

#include "engine/model/IndexedMesh.hpp"

#include <vector>

namespace Plyvex {

// The convex hull of the points as a triangle set wound outward, with one zeroed
// attribute per face. Points Qhull cannot wrap (fewer than four, all in one
// plane) give an empty set, Qhull's report in the log and a message on standard
// output. A coordinate that is not a finite number throws InvalidArgument.
IndexedMesh its_convex_hull(const std::vector<Vec3f>& points);

} // namespace Plyvex
