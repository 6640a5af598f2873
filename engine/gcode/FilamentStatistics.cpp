#include "engine/gcode/GCodeComposer.hpp"
#include "engine/print/PrintStatistics.hpp"
#include "engine/utils/NumberText.hpp"

namespace Plyvex {

void append_extruder_value(std::string& line, size_t& count, unsigned id, double value) {
    while (count < id) {
        line += count == 0 ? "0" : ", 0";
        ++count;
    }
    if (count != 0)
        line += ", ";
    line += float_to_string_decimal_point(value, 2);
    ++count;
}

std::string GCodeComposer::filament_statistics(bool has_wipe_tower, const WipeTowerTotals& tower,
                                               const std::vector<Extruder>& extruders,
                                               PrintStatistics& statistics,
                                               const std::vector<double>& read_lengths) {
    statistics.total_used_filament = 0;
    statistics.total_extruded_volume = 0;
    statistics.total_cost = 0;
    statistics.total_weight = 0;
    statistics.total_wipe_tower_cost = 0;
    statistics.total_wipe_tower_filament = 0;
    statistics.initial_tool = 0;
    statistics.volumes_per_extruder.clear();
    statistics.total_toolchanges = tower.tool_changes > 0 ? tower.tool_changes : 0;
    if (extruders.empty())
        return std::string();

    std::string mm = "; filament used [mm] = ", cm3 = "; filament used [cm3] = ",
                grams = "; filament used [g] = ", cost_line = "; filament cost = ";
    size_t mm_count = 0, cm3_count = 0, grams_count = 0, cost_count = 0;
    for (const Extruder& extruder : extruders) {
        const unsigned id = extruder.id();
        const float tower_length =
            has_wipe_tower && id < tower.used_filament.size() ? tower.used_filament[id] : 0.f;
        // The tower's share is measured for 1.75 mm filament whatever the diameter.
        const float tower_volume = tower_length * 2.4052f;
        double used = extruder.used_filament() + tower_length;
        double volume = extruder.consumed_volume() + tower_volume;
        // What the file's reader found covers the tower, custom G-code and the filament
        // shuffled at tool changes as the printer will see them.
        if (!read_lengths.empty()) {
            used = id < read_lengths.size() ? read_lengths[id] : 0;
            volume = extruder.volume_of(used);
        }
        const double weight = extruder.density() * volume * 0.001;
        const double cost = extruder.filament_cost() * weight * 0.001;
        append_extruder_value(mm, mm_count, id, used);
        append_extruder_value(cm3, cm3_count, id, volume * 0.001);
        if (weight > 0) {
            statistics.total_weight += weight;
            append_extruder_value(grams, grams_count, id, weight);
            if (cost > 0) {
                statistics.total_cost += cost;
                append_extruder_value(cost_line, cost_count, id, cost);
            }
        }
        statistics.total_used_filament += used;
        statistics.total_extruded_volume += volume;
        if (has_wipe_tower) {
            statistics.total_wipe_tower_filament += tower_length;
            statistics.total_wipe_tower_cost +=
                extruder.filament_cost() * (extruder.density() * tower_volume * 0.001) * 0.001;
        }
    }
    std::string text = mm + "\n" + cm3;
    if (grams_count != 0)
        text += "\n" + grams;
    if (cost_count != 0)
        text += "\n" + cost_line;
    return text;
}

} // namespace Plyvex
