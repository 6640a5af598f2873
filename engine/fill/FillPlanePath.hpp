#pragma once

// One space-filling curve over the region: Archimedean chords, a Hilbert
// curve or an octagram spiral. None turns from layer to layer.

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillPlanePath : public Fill {
public:
    float layer_angle_step(size_t) const override { return 0.f; }
    // The curve starts at the centre of its box rather than at a corner.
    virtual bool is_centered() const = 0;
};

class FillArchimedeanChords : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillArchimedeanChords>(*this);
    }
    bool is_centered() const override { return true; }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("archimedeanchords");
    }
};

class FillHilbertCurve : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillHilbertCurve>(*this);
    }
    bool is_centered() const override { return false; }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("hilbertcurve");
    }
};

class FillOctagramSpiral : public FillPlanePath {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillOctagramSpiral>(*this);
    }
    bool is_centered() const override { return true; }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("octagramspiral");
    }
};

} // namespace Plyvex
