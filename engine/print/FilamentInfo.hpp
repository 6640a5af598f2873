#pragma once

// What the engine knows of materials and nozzles beyond the settings: the
// temperature group of each filament type and the hardness of each nozzle
// type, read once per process from "filament_info.json" and
// "nozzle_info.json" in the "info" folder of the resources directory
// (`resources_dir`), or built-in defaults with one warning.

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Plyvex {

enum class FilamentTempType : int32_t {
    HighTemp = 0,
    LowTemp = 1,
    HighLowCompatible = 2,
    Unclassified = 3,
};

// Group name ("high_temp_filament", "low_temp_filament",
// "high_low_compatible_filament") -> filament types.
using FilamentGroups = std::map<std::string, std::set<std::string>>;
// Nozzle type name -> hardness (HRC).
using NozzleHardness = std::map<std::string, int32_t>;

FilamentGroups default_filament_groups();
NozzleHardness default_nozzle_hardness();

// The groups of the file at `path`; the defaults (with a warning) when it is
// missing or no JSON, or (silently) when it lacks a group given as an array
// of texts.
FilamentGroups load_filament_groups(const std::string& path);
// The "nozzle_hrc" members of the file at `path` (fractions cut off); the
// defaults when the file is missing (a warning), is no JSON (a warning), or its "nozzle_hrc" is
// missing, no object or holds a value that is no number.
NozzleHardness load_nozzle_hardness(const std::string& path);

// Case-sensitive; a type in several groups takes the first of "both",
// "high", "low".
FilamentTempType classify_filament(const FilamentGroups& groups, const std::string& type);

} // namespace Plyvex
