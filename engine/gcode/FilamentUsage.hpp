#pragma once

// Running filament tallies of the G-code analyser: volumes cached until the next colour
// change, tool change, role change or end of the wipe tower books them.
//
// A tool uses the filament that its moves push beyond the furthest point its filament has
// been pushed before: retractions, the moves that undo them and the unloading and loading
// at a tool change use none, whatever path they take. Every tally below counts that part
// only, so that the file's statistics, the result's volumes and every reader of the file
// that follows the filament agree on one figure.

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
    // Where each tool's filament is, and the furthest it went (mm from where the file
    // found it), by tool id.
    struct Reach {
        double position = 0;
        double furthest = 0;
    };
    std::vector<Reach> reach_per_tool;

    // Moves `tool`'s filament by `delta_e` mm; returns the part of it beyond the furthest
    // point the filament had reached, the length the move uses up.
    double advance(size_t tool, double delta_e);
    // mm of filament each tool used so far, by tool id.
    std::vector<double> used_per_tool() const;

    void book_tool_change_volume(size_t tool);
    // `diameter` in mm, `density` in g/cm³.
    void book_role_volume(uint8_t role, double diameter, double density);
    void book_wipe_tower_volume(size_t tool);
    void add_flush(size_t tool, double volume) { flush_volume_per_tool[tool] += volume; }
    // Caches zero, maps and reaches cleared; the firmware-flush counts stay.
    void reset();
};

} // namespace Plyvex
