#pragma once

// Loops that follow the region's outline inwards: fixed-width or variable-
// width, and the variable-width fill of narrow internal solid areas.

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillConcentric : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillConcentric>(*this); }
    bool keeps_path_order() const override { return true; }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("concentric");
    }
    void fill_region_variable_width(const InfillParams&, unsigned int, const FillDirection&,
                                    ExPolygon, ThickPolylines&) override {
        throw_pattern_not_built("concentric");
    }
};

class FillConcentricInternal : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillConcentricInternal>(*this);
    }
    bool keeps_path_order() const override { return true; }
    void generate_extrusions(const Surface&, const InfillParams&, ExtrusionEntitiesPtr&) override {
        throw_pattern_not_built("internal concentric");
    }
};

} // namespace Plyvex
