#pragma once
// The parameter metadata compiled into the library: the base description and
// its three description texts (an empty object, the parameter table and the
// software version), as JSON texts.

#include <string>

namespace stratum {

// {"name": ..., "version": "1.6.0", "subs": [...]}
extern const char* const builtin_base_description;
extern const char* const builtin_empty_descriptions;
extern const char* const builtin_software_version;
// The description of every parameter of the group key lists, generated once
// from the option table (thread-safe) and kept until the library unloads.
const std::string& builtin_parameter_table();

} // namespace stratum
