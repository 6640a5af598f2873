#pragma once

// Parallel lines in which every second one is slanted across its slot, so
// that neighbours form a shallow zig-zag; lengthened at both ends and
// joined end to end where the joining segment stays inside the region.

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillLine : public Fill {
public:
    // Scaled units, written at the start of every fill.
    int32_t base_width = 0;
    int32_t line_distance = 0;
    int32_t join_reach = 0;
    int32_t zigzag_offset = 0;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillLine>(*this); }
    // Lines along the direction's angle on the grid through its reference
    // point; a solid fill without keep_spacing fits its spacing to the
    // region's width instead (and leaves it in `spacing`). A density of 0
    // or less, no number, or a line distance outside [1, 2^30] units gives
    // no lines.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex
