#pragma once

// The process-wide configuration tables, each built on first use; loading the library
// builds them all once, in dependency order, before the host can call in.

#include <string>
#include <unordered_map>

namespace Plyvex {

// Nozzle type names with their values, as the NozzleType key map has them.
const std::unordered_map<std::string, int>& nozzle_type_names();

// Builds every table in load order (idempotent); returns 1.
int build_load_time_tables();

} // namespace Plyvex
