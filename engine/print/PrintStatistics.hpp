#pragma once

// What the G-code export measured of a print: times, filament, costs and tool
// changes.

#include "engine/config/DynamicConfig.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Plyvex {

struct PrintStatistics {
    // Long forms: days, hours, minutes and seconds, each number with its letter.
    std::string estimated_normal_print_time;
    std::string estimated_silent_print_time;
    // Filament length, mm.
    double total_used_filament = 0;
    // mm³.
    double total_extruded_volume = 0;
    double total_cost = 0;
    int32_t total_toolchanges = 0;
    // Grams.
    double total_weight = 0;
    double total_wipe_tower_cost = 0;
    double total_wipe_tower_filament = 0;
    // The first extruder used.
    int32_t initial_tool = 0;
    // Model volume by extruder id, mm³.
    std::map<size_t, double> volumes_per_extruder;

    void clear() { *this = PrintStatistics(); }
    // The statistics as file-name placeholders ("print_time", "used_filament"
    // in metres, ...): all eleven keys, always.
    DynamicConfig config() const;
    // The same eleven keys, each set to the text "{key}", so that a name
    // expanded before the export keeps a marker to fill in later.
    static DynamicConfig placeholder_config();
};

// A long time text ("1d 2h 3m 4s", "2h 3m 4s", "3m 4s" or "4.5s") in its short
// form: "1d2h3m", "2h3m", "3m4s" or "4s"; with days or hours, 30 s or more
// round the minutes up. A positive time under a second is "<1s", zero "0s".
std::string short_time_text(const std::string& long_time);

} // namespace Plyvex
