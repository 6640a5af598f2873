#pragma once
// Definition files of printers and extruders (JSON): "inherits" names a
// parent definition by id, "metadata"/"machine_extruder_trains" the extruder
// definitions by position, "settings" and "overrides" the values.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace stratum {

using SettingsMap = std::unordered_map<std::string, std::string>;

// Reads the definition at `path` into `settings` and the extruder maps.
// Parents and extruder definitions are found as "<id>.def.json" in the
// directories of MAVO_ENGINE_SEARCH_PATH (':'-separated). False only when the
// file cannot be opened; a parse error is logged and what was read stays.
bool load_scene_definition(const std::string& path, SettingsMap& settings,
                           std::vector<SettingsMap>& extruders);

} // namespace stratum
