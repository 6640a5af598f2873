#pragma once
// Writes the host's parameter metadata files from the engine's option table:
// "fdm_machine_common.json" (one description per option) and the four preset
// key-list files.

#include <string>

namespace stratum {

// Writes the five files into `directory`; a file that cannot be created is
// skipped and the others are still written.
void write_parameter_meta_files(const std::string& directory);

} // namespace stratum
