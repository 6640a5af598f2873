/*
 * Takes the root of the squared distance to the segment, ends included.
 */
#include "engine/geometry/SegmentDistance.hpp"

#include <cmath>

namespace Plyvex {

double Line::distance_to(const Point& p) const {
    return std::sqrt(point_segment_sq_distance(p, a, b));
}

} // namespace Plyvex
