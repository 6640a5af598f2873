#pragma once

// Two directions of parallel line pairs that move across the part as the
// layers rise ("quarter_cubic"), or in step ("tetrahedral"). Lines are cut
// from the region's contour on scan lines in micrometres, then clipped to
// the region (holes included).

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
    // A density of 0 or less, no number, or a line distance of 0 or less
    // gives no lines; so does any pattern but the two above.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;

    // The two line sets of one direction (base_angle + angle_offset
    // degrees), shifted against each other by an amount that follows z_um;
    // lines in micrometres appended to lines.
    void half_pattern(float phase, int32_t angle_offset, Polylines& lines) const;
    // Lines at the spacing along the direction, shifted across it, cut from
    // contour_um; only complete crossing pairs at least a fifth of the line
    // width apart make a line. Nothing for a spacing of 0 or less.
    void line_set(int64_t spacing, float angle_degrees, int64_t shift, Polylines& lines) const;
};

} // namespace Plyvex
