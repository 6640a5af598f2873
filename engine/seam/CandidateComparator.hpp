#pragma once

// The order of seam candidates: which of two is the better seam under an
// object's seam position, strictly and with some tolerance.

#include "engine/config/options/Enumerations.hpp"
#include "engine/geometry/Vec.hpp"
#include "engine/seam/SeamRecords.hpp"

namespace Plyvex {

// Penalty of a corner angle (radians): 4/3 on a straight run, towards 0.5 for
// sharp left turns (convex corners of a counter-clockwise outline) and towards
// 0 for sharp right turns (concave corners, the most hidden).
float corner_penalty(float angle);

struct CandidateComparator {
    SeamPosition mode = spAligned;
    // Weight of the corner penalty in the score: 1.0 for "nearest", else 0.6.
    float angle_weight = 0.6f;

    // Whether a is strictly the better seam: enforcer centres first (in
    // "aligned"), then the painted kind, the overhang, being hidden inside the
    // print, the larger y (in "back"), and last the score of corner, overhang,
    // visibility and (in "nearest") the distance to `preferred` (mm, x and y).
    // Equal candidates answer false.
    bool first_is_better(const CandidatePoint& a, const CandidatePoint& b,
                         const Vec2f& preferred) const;
    // Whether a is not much worse than b: the same rules with tolerances
    // (overhangs within a tenth of `a_wall_width`, the wall width of a's loop,
    // 1.5 mm of y in "back", 0.3 of score) and any two candidates alike in
    // "random".
    bool first_is_almost_as_good(const CandidatePoint& a, const CandidatePoint& b,
                                 float a_wall_width) const;
};

} // namespace Plyvex
