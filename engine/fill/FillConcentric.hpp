#pragma once

// Loops that follow the region's outline inwards: fixed-width ones by
// repeated offsetting, or variable-width ones from the wall tool paths so
// that solid regions fill without gaps; and the variable-width fill of
// narrow internal solid areas. Neither turns with the fill direction.

#include "engine/fill/Fill.hpp"

namespace Plyvex {

class FillConcentric : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillConcentric>(*this); }
    bool keeps_path_order() const override { return true; }
    // Closed loops (outer ones first), each opened at its point nearest the
    // end of the previous one and shortened by loop_clip_length. A solid fill
    // fits its spacing to the region's width (by at most 20 %) and leaves the
    // spacing it used in `spacing`. A density of 0 or less, no number, or a
    // line distance outside [1, 2^30] units gives no loops.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
    // A solid fill takes variable-width loops from the wall tool paths
    // (throws RuntimeError without the print's nozzle diameters), the list
    // chained afterwards; any other density the fixed loops at a constant
    // width.
    void fill_region_variable_width(const InfillParams& params, unsigned int thickness_layers,
                                    const FillDirection& direction, ExPolygon region,
                                    ThickPolylines& out) override;
};

class FillConcentricInternal : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<FillConcentricInternal>(*this);
    }
    bool keeps_path_order() const override { return true; }
    // One collection of the variable-width loops of every no_overlap_areas
    // region, at the flow's spacing; the surface is ignored. Nothing when no
    // loop remains. Throws RuntimeError without the print's nozzle
    // diameters, and the flow's error for an invalid spacing.
    void generate_extrusions(const Surface& surface, const InfillParams& params,
                             ExtrusionEntitiesPtr& out) override;
};

// One thick polyline per polyline, every width the given one (units).
ThickPolylines polylines_to_thick_polylines(Polylines&& polylines, double width);

} // namespace Plyvex
