#pragma once

// Process-wide table of the filament type and nozzle temperature of each extruder,
// recorded before slicing for queries that have no access to the print.

#include "engine/config/DynamicPrintConfig.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace Plyvex {

struct FilamentRecord {
    std::string filament_type;
    // 35 in every record made from a configuration.
    int32_t marker = 0;
    double nozzle_temperature = 0.;

    bool operator==(const FilamentRecord&) const = default;
};

// Extruder number (1 to n; 0 repeats the first extruder) to its record.
using FilamentTable = std::map<int64_t, FilamentRecord>;

// A copy of the table. Before the first fill it holds key 0 with an empty record.
FilamentTable filament_table();

// Refills the table from the configuration's "filament_type" and "nozzle_temperature"
// lists for `extruder_count` extruders; shorter lists repeat their first item, absent
// lists give an empty type and 0. A count of 0 or less leaves the table empty. An
// empty list throws ConfigurationError and leaves the table as it was.
void collect_filament_temperatures(const DynamicPrintConfig& config, int32_t extruder_count);

} // namespace Plyvex
