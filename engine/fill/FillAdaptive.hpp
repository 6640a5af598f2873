#pragma once

// Cubic infill refined where the object needs it (adaptive) or where support
// surfaces above need it (support cubic), drawn from an octree of the object.

#include "engine/fill/Fill.hpp"

namespace Plyvex::FillAdaptive {

class Filler : public Fill {
public:
    std::unique_ptr<Fill> clone() const override { return std::make_unique<Filler>(*this); }
    // No octree, or a layer outside the reach of its root cube, draws nothing.
    void fill_region(const InfillParams& params, unsigned int thickness_layers,
                     const FillDirection& direction, ExPolygon region, Polylines& out) override;
};

} // namespace Plyvex::FillAdaptive
