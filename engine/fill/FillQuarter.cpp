#include "engine/fill/FillQuarter.hpp"

namespace Plyvex {

void FillQuarter::configure(InfillPattern pattern_value, const Point& half_size,
                            const Point& offset, int32_t z, int32_t distance, int32_t width) {
    pattern = int32_t(pattern_value);
    origin = half_size + offset;
    z_um = z;
    line_distance = distance;
    line_width = width;
}

void FillQuarter::fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                              Polylines&) {
    throw_pattern_not_built(pattern == int32_t(ipTetrahedral) ? "tetrahedral" : "quarter_cubic");
}

} // namespace Plyvex
