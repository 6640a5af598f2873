#pragma once

// Running filament tallies of the G-code analyser: volumes cached until the next colour
// change, tool change, role change or end of the wipe tower books them.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Plyvex {

struct FilamentUsage {
    struct PerRole {
        double metres = 0;
        double grams = 0;
    };

    double color_change_volume = 0;
    std::vector<double> color_change_volumes;
    double tool_change_volume = 0;
    std::map<size_t, double> model_volume_per_tool;
    double wipe_tower_volume = 0;
    std::map<size_t, double> wipe_tower_volume_per_tool;
    std::map<size_t, double> flush_volume_per_tool;
    std::map<size_t, int32_t> firmware_flush_count_per_tool;
    double role_volume = 0;
    std::map<uint8_t, PerRole> filament_per_role;

    void book_tool_change_volume(size_t tool);
    // `diameter` in mm, `density` in g/cm³.
    void book_role_volume(uint8_t role, double diameter, double density);
    void book_wipe_tower_volume(size_t tool);
    void add_flush(size_t tool, double volume) { flush_volume_per_tool[tool] += volume; }
    // Caches zero and maps cleared; the firmware-flush counts stay.
    void reset();
};

} // namespace Plyvex
