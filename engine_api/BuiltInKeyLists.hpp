#pragma once
// The key lists of the parameter groups that the host reads, each a JSON
// object whose "keys" array names the group's parameters in the host's order
// (repetitions included). They follow the preset key lists with the host's
// own additions.

#include <string>
#include <vector>

namespace stratum {

// The option table's per-extruder keys, then its per-extruder retraction keys.
std::vector<std::string> extruder_option_keys_with_retraction();

// Built once on first use (thread-safe) and kept until the library unloads.
const std::string& builtin_machine_keys();
const std::string& builtin_extruder_keys();
const std::string& builtin_material_keys();
const std::string& builtin_process_keys();

} // namespace stratum
