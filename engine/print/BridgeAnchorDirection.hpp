#pragma once

// The direction a bridge takes: across the anchor lines nearest to its
// outline.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// Samples the outline of `area` every 2 mm of outline, finds the anchor
// nearest to each sample and votes for the direction square to it (in
// [pi/2, 3pi/2]); the direction with most votes within +-0.1 pi (wrapping
// below pi/2) wins as the vote-weighted mean of its window. Without votes
// 0.001. Hilbert-curve infill adds pi/4, octagram spiral pi/16.
double dominant_anchor_direction(const Polygons& area, const Lines& anchors, InfillPattern pattern);

} // namespace Plyvex
