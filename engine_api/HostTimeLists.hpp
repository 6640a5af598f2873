#pragma once
// The time estimate of an analysed G-code in the host's form.

#include "engine/gcode/EstimateStatistics.hpp"

#include <utility>
#include <vector>

namespace stratum {

// Three lists: (type or role code, seconds) for the move types and extrusion roles with
// time, (layer index - 1, seconds) per layer, and (0, total seconds).
std::vector<std::vector<std::pair<int, float>>> host_time_lists(const Plyvex::ModeStatistics& mode);

} // namespace stratum
