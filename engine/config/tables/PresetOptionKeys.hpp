#pragma once

// The option keys of each preset group, in the order the host reads them:
// the printer, its machine limits, the filament and the print settings of
// an object. A key may belong to several groups. Fixed once loaded.

#include <string>
#include <vector>

namespace Plyvex {

const std::vector<std::string>& printer_option_keys();
const std::vector<std::string>& machine_limits_option_keys();
const std::vector<std::string>& filament_option_keys();
const std::vector<std::string>& object_option_keys();
// The printer keys, the machine limits and the per-extruder keys of the
// option table, assembled on the first call.
const std::vector<std::string>& full_printer_option_keys();

} // namespace Plyvex
