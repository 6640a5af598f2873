#pragma once

// A smooth vertical string of seams: x and y as uniform cubic B-splines of z,
// fitted to weighted observations by least squares.

#include "engine/geometry/Vec.hpp"

#include <cstddef>
#include <vector>

namespace Plyvex {

struct SeamCurve {
    // segments + 1 control points (x, y), mm.
    std::vector<Vec2f> control_points;
    // The lowest observation's z and the knot spacing (mm).
    float start_z = 0;
    float segment_length = 0;

    // The curve's (x, y) at height z; knots beyond the ends fall on the end
    // control points. (0, 0) for a curve without control points.
    Vec2f evaluate(float z) const;
};

// The uniform cubic B-spline in z with `segments` (at least 1) segments
// between the first and the last height that fits the (x, y) observations
// best, each counted with its weight (positive). `z` is ascending. Solved by a
// full-pivoting Householder QR in single precision. Heights that do not rise
// (a segment length not above 0) give a curve without control points.
SeamCurve fit_seam_curve(const std::vector<Vec2f>& xy, const std::vector<float>& z,
                         const std::vector<float>& weights, size_t segments);

} // namespace Plyvex
