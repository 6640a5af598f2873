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

// Fills the times, totals and cost of `statistics` from `totals`; volumes of extruder ids
// that `extruders` does not hold count for the volume only.
void update_print_statistics(const ExportAnalysisTotals& totals,
                             const std::vector<Extruder>& extruders, PrintStatistics& statistics,
                             const PrintConfig& config, bool silent_estimator_enabled);

} // namespace Plyvex
