#pragma once

// The process-wide configuration tables, each built on first use; loading the library
// builds those a slice reads once, in dependency order, before the host can call in. The
// command-line option tables and the placeholder documentation wait for their first use:
// a slice never reads them.

#include <string>
#include <unordered_map>

namespace Plyvex {

// Nozzle type names with their values, as the NozzleType key map has them.
const std::unordered_map<std::string, int>& nozzle_type_names();

// Builds the tables a slice reads in load order (idempotent); returns 1.
int build_load_time_tables();

} // namespace Plyvex
