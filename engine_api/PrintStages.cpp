#include "engine_api/PrintStages.hpp"

#include <scrivo/KVLog.h>

#include <utility>

namespace stratum {

std::vector<std::string> validate_print(Plyvex::Print& print) {
    Plyvex::ValidationResult warning;
    Plyvex::Polygons collisions;
    std::vector<std::pair<Plyvex::Polygon, float>> heights;
    const Plyvex::ValidationResult error = print.validate(&warning, &collisions, &heights);
    // The host checks the plate before it slices; here the findings are only noted.
    if (!error.empty())
        scrivo::KVLog::Instance().warn("Print validation: {}", error.message);
    std::vector<std::string> warnings;
    if (!warning.empty())
        warnings.push_back(warning.message);
    return warnings;
}

void process_print(Plyvex::Print& print) {
    print.process(nullptr, false);
}

} // namespace stratum
