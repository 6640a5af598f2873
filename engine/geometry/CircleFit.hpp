#pragma once

#include "engine/geometry/Vec.hpp"

namespace Plyvex {

// Result of fit_circle_by_sampling; radius -1 means no circle was fitted.
struct FittedCircle {
    double center_x = 0;
    double center_y = 0;
    double radius = -1;
};

// Best circle through random triples of the points: each trial takes the
// circumcentre of three points chosen in list order, the mean distance of all
// points as radius, and scores the largest radial deviation; the smallest
// score wins (the earliest on ties). Deterministic: the generator is seeded
// afresh on every call. `worst_deviation` receives the winner's score (the
// largest finite double when no trial ran); it is left alone for fewer than
// three points.
FittedCircle fit_circle_by_sampling(const Vec2ds& points, unsigned iterations,
                                    double* worst_deviation = nullptr);

} // namespace Plyvex
