#pragma once

#include "engine/fill/Fill.hpp"

namespace Plyvex {

// Parallel lines, every second one slanted across its slot.
class FillLine : public Fill {
public:
    // Scaled units, written at the start of every fill.
    int32_t base_width = 0;
    int32_t line_distance = 0;
    int32_t join_reach = 0;
    int32_t zigzag_offset = 0;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillLine>(*this); }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("line");
    }
};

} // namespace Plyvex
