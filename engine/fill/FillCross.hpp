#pragma once

// A Sierpinski-style space-filling curve over a square covering the object,
// intersected with each region; "cross3d" shifts it with the height.

#include "engine/fill/Fill.hpp"

#include <memory>

namespace Plyvex {

namespace Cross {
class SierpinskiFillProvider;

// What the curve provider is built from, micrometres.
struct ProviderSettings {
    BoundingBox box;
    int32_t line_distance = 0;
    int32_t line_width = 0;
};
} // namespace Cross

class FillCross : public Fill {
public:
    // Shared with clones.
    std::shared_ptr<Cross::SierpinskiFillProvider> provider;
    // ipCross or ipCross3D.
    int32_t pattern = 0;
    // The object's centring offset, scaled units.
    Point offset;
    Cross::ProviderSettings provider_settings;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillCross>(*this); }
    // box: the centred object box (scaled); line distance and width in micrometres.
    void configure(const BoundingBox& box, const Point& origin, InfillPattern pattern_value,
                   float line_distance, float line_width);
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override;
};

} // namespace Plyvex
