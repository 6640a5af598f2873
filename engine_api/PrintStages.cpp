#include "engine_api/PrintStages.hpp"

#include "engine/utils/Exception.hpp"

namespace stratum {

std::vector<std::string> validate_print(Plyvex::Print&) {
    throw Plyvex::RuntimeError("Validating a print is not available: the print's checks are "
                               "not built into this library yet");
}

void process_print(Plyvex::Print&) {
    throw Plyvex::RuntimeError("Processing a print is not available: the print's steps are not "
                               "built into this library yet");
}

} // namespace stratum
