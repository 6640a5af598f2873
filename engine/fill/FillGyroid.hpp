#pragma once

#include "engine/fill/Fill.hpp"

namespace Plyvex {

// Lines tracing a gyroid surface cut at the layer's height.
class FillGyroid : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillGyroid>(*this); }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("gyroid");
    }
};

} // namespace Plyvex
