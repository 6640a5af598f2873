/*
 * Turns option text into flow and temperature points, then reads a temperature off the line
 * through them; the points are not sorted, so they must come in ascending flow.
 */
#include "engine/gcode/FlowTemperatureGraph.hpp"

#include "engine/gcode/BracketedRows.hpp"

namespace Plyvex {

void FlowTemperatureGraph::parse(std::string_view text) {
    for (const std::vector<double>& row : parse_bracketed_rows(text))
        if (row.size() == 2)
            points.emplace_back(row[0], row[1]);
}

double FlowTemperatureGraph::interpolate(double flow, double fallback, bool enabled) const {
    if (!enabled || points.empty())
        return fallback;
    if (points.size() == 1 || flow < points.front().first)
        return points.front().second;
    // The first segment whose end reaches the flow decides: with (10, 220) and (20, 230), flow 15
    // gives 220 + 10 * 5 / 10 = 225.
    for (size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        if (flow <= x1 && x1 == x0)
            return y1; // a vertical step: no slope to follow
        if (flow <= x1)
            return y0 + (y1 - y0) * (flow - x0) / (x1 - x0);
    }
    return points.back().second;
}

} // namespace Plyvex
