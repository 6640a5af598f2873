#pragma once

// Zig-zags mirrored in pairs into a field of hexagons, and the 3D variant
// whose cells shift with the height.

#include "engine/fill/Fill.hpp"

#include <map>
#include <numbers>
#include <utility>

namespace Plyvex {

// Sizes of one hexagon field, scaled units.
struct HexagonGeometry {
    int32_t line_distance = 0;
    int32_t side = 0;
    int32_t width = 0;
    int32_t period_height = 0;
    int32_t short_rise = 0;
    int32_t x_inset = 0;
    int32_t y_inset = 0;
    Point center;
};

class FillHoneycomb : public Fill {
public:
    // By (density, spacing in mm); grows for every new pair, copied with the filler.
    std::map<std::pair<float, double>, HexagonGeometry> hexagon_cache;

    std::unique_ptr<Fill> clone() const override { return std::make_unique<FillHoneycomb>(*this); }
    // A third of a turn per step.
    float layer_angle_step(size_t index) const override {
        return float(index % 3) * float(std::numbers::pi / 3.);
    }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("honeycomb");
    }
};

class Fill3DHoneycomb : public Fill {
public:
    std::unique_ptr<Fill> clone() const override {
        return std::make_unique<Fill3DHoneycomb>(*this);
    }
    void fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                     Polylines&) override {
        throw_pattern_not_built("3dhoneycomb");
    }
};

} // namespace Plyvex
