/*
 * Passes the host's file paths to the engine's checks and adds none of its own.
 */
#include <stratum/HostFiles.h>

#include "engine/utils/FileChecks.hpp"

namespace stratum {

void checkInputFile(const std::string& path) {
    Plyvex::refuse_non_regular_file(path);
}

void checkOutputFile(const std::string& output, const std::vector<std::string>& inputs) {
    Plyvex::refuse_unsafe_output_file(output, inputs);
}

} // namespace stratum
