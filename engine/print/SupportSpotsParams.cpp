/*
 * Fills the settings of the curled-extrusion estimate from the caller's values, leaving the other
 * fields at their declared defaults. The filament type is settled last, with a log line in each
 * case.
 */
#include "engine/print/SupportSpotsParams.hpp"
#include "engine/utils/LogLine.hpp"

namespace Plyvex {

SupportSpotsParams::SupportSpotsParams(const std::vector<std::string>& filament_types,
                                       float max_acceleration, int32_t raft_layers_count,
                                       int32_t brim_type, float brim_width)
    : max_acceleration(max_acceleration), raft_layers_count(raft_layers_count),
      brim_type(brim_type), brim_width(brim_width) {
    if (filament_types.size() > 1)
        LogLine() << "SupportSpotsGenerator does not currently handle different materials "
                     "properly, only first will be used";
    // Only the first entry is tested, so an empty string followed by "PETG" still ends in the
    // fallback.
    if (!filament_types.empty() && !filament_types.front().empty()) {
        filament_type = filament_types.front();
        LogLine() << "SupportSpotsGenerator: applying filament type: " << filament_type;
    } else {
        LogLine(scrivo::Level::warn) << "SupportSpotsGenerator error: empty filament_type";
        filament_type = "PLA";
    }
}

} // namespace Plyvex
