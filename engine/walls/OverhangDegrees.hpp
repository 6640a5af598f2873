#pragma once

// Short stretches of a wall between others of a different overhang degree
// take the degree of their surroundings, weighted by length, so that the
// speed does not jump for a few millimetres.

#include "engine/slicing/ExtrusionPath.hpp"

namespace Plyvex {

// The paths of one variable-width line: runs of equal degree shorter than
// 0.8 mm are smoothed over 6.5 mm around them.
void smooth_overhang_degrees(ExtrusionPaths& paths);

// The paths of one fixed-width loop: paths shorter than 1.2 mm are smoothed
// over 6.5 mm around them, then neighbours of equal degree are merged.
void smooth_loop_overhang_degrees(ExtrusionPaths& paths);

} // namespace Plyvex
