#pragma once

#include "engine/geometry/BoundingBox2d.hpp"

namespace Plyvex {

// Liang-Barsky clip of p + t d, t in [0, 1], against the box. Writes the
// parameter range inside the box; false (outputs unwritten) when the segment
// misses it. A segment that only touches the box gets an empty range.
bool clip_segment_to_box(const Vec2d& p, const Vec2d& d, const BoundingBox2d& box, double& t0,
                         double& t1);

// Crops the segment in place; unchanged on failure.
bool clip_vec2d_segment_to_box(Vec2d& start, Vec2d& end, const BoundingBox2d& box);

} // namespace Plyvex
