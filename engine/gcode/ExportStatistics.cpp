/*
 * Turns the totals of a finished analysis into the figures of a print. One pass over the model,
 * wipe tower and flush volumes sums volume, filament length, weight and cost, and the time cost is
 * added at the end.
 */
#include "engine/gcode/ExportStatistics.hpp"

#include "engine/gcode/ProgressText.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/utils/NumberText.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

void update_print_statistics(const ExportAnalysisTotals& totals,
                             const std::vector<Extruder>& extruders, PrintStatistics& statistics,
                             const PrintConfig& config, bool silent_estimator_enabled) {
    statistics.estimated_normal_print_time = seconds_to_dhms_text(totals.normal_time);
    statistics.estimated_silent_print_time =
        silent_estimator_enabled ? seconds_to_dhms_text(totals.silent_time) : "N/A";
    double used = 0, volume_total = 0, weight = 0, cost = 0;
    for (const auto* table :
         {&totals.model_volumes, &totals.wipe_tower_volumes, &totals.flush_volumes}) {
        for (const auto& [id, volume] : *table) {
            volume_total += volume;
            for (const Extruder& extruder : extruders) {
                if (extruder.id() != id)
                    continue;
                const double radius = extruder.filament_diameter() / 2;
                // Volume over cross-section gives length: 2405 mm³ of 1.75 mm filament (2.405 mm²)
                // is about 1000 mm.
                used += volume / (std::numbers::pi * radius * radius);
                // Density in g/cm³ times mm³ times 0.001 gives grams, and the cost below is per
                // kilogram: 10000 mm³ at 1.24 weigh 12.4 g and cost 0.248 at a price of 20.
                const double w = extruder.density() * volume * 0.001;
                weight += w;
                cost += extruder.filament_cost() * w * 0.001;
                break;
            }
        }
    }
    statistics.total_used_filament = used;
    statistics.total_extruded_volume = volume_total;
    statistics.total_weight = weight;
    // The hourly rate is charged on the normal time, also when the silent estimator is enabled.
    statistics.total_cost = cost + totals.normal_time / 3600. * config.time_cost.value;
    // Cleared first so that a second call does not add to the old volumes.
    statistics.volumes_per_extruder.clear();
    for (const auto& [id, volume] : totals.model_volumes)
        statistics.volumes_per_extruder[id] += volume;
}

} // namespace Plyvex
