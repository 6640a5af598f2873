#include "engine/fill/FillCross.hpp"

namespace Plyvex {

void FillCross::configure(const BoundingBox& box, const Point& origin, InfillPattern pattern_value,
                          float line_distance, float line_width) {
    pattern = int32_t(pattern_value);
    offset = origin;
    BoundingBox um = box;
    um.min += origin;
    um.max += origin;
    // Scaled units to micrometres, truncated.
    um.min = Point(int32_t(double(um.min.x) * 0.001), int32_t(double(um.min.y) * 0.001));
    um.max = Point(int32_t(double(um.max.x) * 0.001), int32_t(double(um.max.y) * 0.001));
    provider_settings = {um, int32_t(line_distance), int32_t(line_width)};
}

void FillCross::fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                            Polylines&) {
    throw_pattern_not_built(pattern == int32_t(ipCross3D) ? "cross3d" : "cross");
}

} // namespace Plyvex
