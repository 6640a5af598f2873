#pragma once

// The print statistics as the finished analysis gives them: times as text, filament
// length, volume, weight and cost.

#include "engine/gcode/ExportAnalyser.hpp"
#include "engine/gcode/Extruder.hpp"

#include <string>
#include <vector>

namespace Plyvex {

class PrintConfig;
struct PrintStatistics;

// "1d 2h 3m 4s", "2h 3m 4s", "3m 4s", "4s", or "0.500000s" up to one second.
std::string print_time_text(float seconds);

// Fills the times, totals and cost of `statistics` from `totals`; volumes of extruder ids
// that `extruders` does not hold count for the volume only.
void update_print_statistics(const ExportAnalysisTotals& totals,
                             const std::vector<Extruder>& extruders, PrintStatistics& statistics,
                             const PrintConfig& config, bool silent_estimator_enabled);

} // namespace Plyvex
