/*
 * Puts the statistics of an analysed file back to their starting values in place.
 */
#include "engine/gcode/EstimateStatistics.hpp"

namespace Plyvex {

// Assigning a fresh value also covers fields added later.
void ModeStatistics::reset() {
    *this = ModeStatistics();
}

void EstimateStatistics::reset() {
    // Swapping gives the memory back, which clear() need not do.
    std::vector<double>().swap(color_change_volumes);
    model_volume_per_tool.clear();
    wipe_tower_volume_per_tool.clear();
    flush_volume_per_tool.clear();
    filament_per_role.clear();
    for (ModeStatistics& mode : modes)
        mode.reset();
    tool_change_count = 0;
}

} // namespace Plyvex
