#include "engine/gcode/FilamentUsage.hpp"

namespace Plyvex {

double FilamentUsage::advance(size_t tool, double delta_e) {
    if (tool >= reach_per_tool.size())
        reach_per_tool.resize(tool + 1);
    Reach& reach = reach_per_tool[tool];
    reach.position += delta_e;
    if (!(reach.position > reach.furthest))
        return 0;
    const double used = reach.position - reach.furthest;
    reach.furthest = reach.position;
    return used;
}

std::vector<double> FilamentUsage::used_per_tool() const {
    std::vector<double> used;
    used.reserve(reach_per_tool.size());
    for (const Reach& reach : reach_per_tool)
        used.push_back(reach.furthest);
    return used;
}

void FilamentUsage::book_tool_change_volume(size_t tool) {
    if (tool_change_volume == 0)
        return;
    model_volume_per_tool[tool] += tool_change_volume;
    tool_change_volume = 0;
}

void FilamentUsage::book_role_volume(uint8_t role, double diameter, double density) {
    if (role_volume == 0)
        return;
    const double radius = diameter / 2;
    PerRole& use = filament_per_role[role];
    use.metres += role_volume / (3.141592653589793 * radius * radius) * 0.001;
    use.grams += density * role_volume * 0.001;
    role_volume = 0;
}

void FilamentUsage::book_wipe_tower_volume(size_t tool) {
    if (wipe_tower_volume == 0)
        return;
    wipe_tower_volume_per_tool[tool] += wipe_tower_volume;
    wipe_tower_volume = 0;
}

void FilamentUsage::reset() {
    color_change_volume = tool_change_volume = wipe_tower_volume = role_volume = 0;
    std::vector<double>().swap(color_change_volumes);
    model_volume_per_tool.clear();
    wipe_tower_volume_per_tool.clear();
    flush_volume_per_tool.clear();
    filament_per_role.clear();
    reach_per_tool.clear();
}

} // namespace Plyvex
