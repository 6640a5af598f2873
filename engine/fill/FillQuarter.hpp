#pragma once

// Two directions of parallel line pairs that move across the part as the
// layers rise ("quarter_cubic"), or in step ("tetrahedral").

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillQuarter : public Fill {
public:
    // ipQuarterCubic or ipTetrahedral.
    int32_t pattern = 0;
    // The contour being filled, micrometres.
    Polygons contour_um;
    // Micrometres.
    Point origin;
    int32_t line_distance = 5600;
    int32_t line_width = 420;
    // Degrees; the second direction is 90 more.
    float base_angle = 45.f;
    int32_t z_um = 0;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillQuarter>(*this); }
    bool keeps_path_order() const override { return true; }
    // Lengths in micrometres; the origin is half the object size plus its offset.
    void configure(InfillPattern pattern_value, const Point& half_size, const Point& offset,
                   int32_t z, int32_t distance, int32_t width);
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override;
};

} // namespace Plyvex
