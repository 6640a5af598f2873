#pragma once

// The nozzle temperature as a function of volumetric flow: points (mm³/s, °C) from the
// option text, in the text's order.

#include <string_view>
#include <utility>
#include <vector>

namespace Plyvex {

class FlowTemperatureGraph {
public:
    // Appends the pairs of a text such as [[10,220],[20,230]]; rows that are not exactly
    // two numbers add nothing.
    void parse(std::string_view text);
    // The temperature at `flow`, linear between neighbouring points and flat beyond the
    // ends; `fallback` when disabled or empty.
    double interpolate(double flow, double fallback, bool enabled) const;

    bool empty() const { return points.empty(); }

    std::vector<std::pair<double, double>> points;
};

} // namespace Plyvex
