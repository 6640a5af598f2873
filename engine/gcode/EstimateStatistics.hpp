#pragma once

// Estimated times per time mode and filament tallies of one analysed file.

#include "engine/gcode/GCodeMoveRecord.hpp"

#include <map>
#include <utility>

namespace Plyvex {

// Normal, or the printer's silent mode.
enum class TimeMode : uint8_t { Normal = 0, Stealth = 1 };
inline constexpr size_t time_mode_count = 2;

struct ModeStatistics {
    struct CustomGCodeInterval {
        int type = 0;
        std::array<float, 2> times{};
    };

    // s.
    float time = 0;
    // Time spent before the model starts (the start G-code), s.
    float preparation_time = 0;
    std::vector<CustomGCodeInterval> custom_gcode_intervals;
    std::vector<std::pair<MoveType, float>> time_by_move_type;
    std::vector<std::pair<ExtrusionRole, float>> time_by_role;
    // Index: layer number - 1.
    std::vector<float> time_by_layer;

    void reset();
};

struct EstimateStatistics {
    struct FilamentUse {
        double metres = 0;
        double grams = 0;
    };

    // mm³ between consecutive colour changes.
    std::vector<double> color_change_volumes;
    std::map<size_t, double> model_volume_per_tool;
    std::map<size_t, double> wipe_tower_volume_per_tool;
    std::map<size_t, double> flush_volume_per_tool;
    std::map<uint8_t, FilamentUse> filament_per_role;
    std::array<ModeStatistics, time_mode_count> modes;
    int32_t tool_change_count = 0;

    void reset();
};

} // namespace Plyvex
