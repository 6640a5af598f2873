#pragma once

// Cubic infill refined where the object needs it (adaptive) or where support
// surfaces above need it (support cubic), drawn from an octree of the object.

#include "engine/fill/Fill.hpp"

namespace Plyvex::FillAdaptive {

class Filler : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<Filler>(*this); }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("adaptivecubic/supportcubic");
    }
};

} // namespace Plyvex::FillAdaptive
