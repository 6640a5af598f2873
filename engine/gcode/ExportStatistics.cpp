#include "engine/gcode/ExportStatistics.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/utils/NumberText.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

std::string print_time_text(float seconds) {
    const int total = int(seconds);
    const int d = total / 86400;
    const int h = (total % 86400) / 3600;
    const int m = (total % 3600) / 60;
    const int s = total % 60;
    const auto n = [](int v) { return std::to_string(v); };
    if (d >= 1)
        return n(d) + "d " + n(h) + "h " + n(m) + "m " + n(s) + "s";
    if (h >= 1)
        return n(h) + "h " + n(m) + "m " + n(s) + "s";
    if (m >= 1)
        return n(m) + "m " + n(s) + "s";
    if (seconds > 1)
        return n(s) + "s";
    return float_to_string_decimal_point(seconds, 6) + "s";
}

void update_print_statistics(const ExportAnalysisTotals& totals,
                             const std::vector<Extruder>& extruders, PrintStatistics& statistics,
                             const PrintConfig& config, bool silent_estimator_enabled) {
    statistics.estimated_normal_print_time = print_time_text(totals.normal_time);
    statistics.estimated_silent_print_time =
        silent_estimator_enabled ? print_time_text(totals.silent_time) : "N/A";
    double used = 0, volume_total = 0, weight = 0, cost = 0;
    for (const auto* table :
         {&totals.model_volumes, &totals.wipe_tower_volumes, &totals.flush_volumes}) {
        for (const auto& [id, volume] : *table) {
            volume_total += volume;
            for (const Extruder& extruder : extruders) {
                if (extruder.id() != id)
                    continue;
                const double radius = extruder.filament_diameter() / 2;
                used += volume / (std::numbers::pi * radius * radius);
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
    statistics.total_cost = cost + totals.normal_time / 3600. * config.time_cost.value;
    statistics.volumes_per_extruder.clear();
    for (const auto& [id, volume] : totals.model_volumes)
        statistics.volumes_per_extruder[id] += volume;
}

} // namespace Plyvex
