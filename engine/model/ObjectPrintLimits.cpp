/*
 * Works out speed and filament limits from recorded process-wide tables and the object's or
 * volume's own settings. The tables must be recorded first, as they are read anew on each call.
 */
#include "engine/model/ObjectPrintLimits.hpp"

#include "engine/model/FilamentTable.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"

#include <algorithm>
#include <string_view>

namespace Plyvex {

double object_max_print_speed(const ModelObject& object) {
    const RecordedSpeeds recorded = recorded_speeds();
    const auto& options = object.config.config.options();
    if (options.empty())
        return recorded.max_speed;
    std::array<double, 7> speeds = recorded.speeds;
    for (const auto& [key, option] : options) {
        if (key == "inner_wall_speed") {
            const double value = option->getFloat();
            // With recorded speeds of 200 for inner and 100 for outer walls, an inner speed of 300
            // makes the outer 300 * 100 / 200 = 150.
            speeds[0] = value;
            // Outer walls keep their recorded ratio to inner walls; without a
            // recorded inner wall speed there is no ratio to keep.
            speeds[1] =
                recorded.speeds[0] > 0. ? recorded.speeds[1] / recorded.speeds[0] * value : value;
            continue;
        }
        // Slot 0 is skipped because the inner wall branch above has dealt with it.
        for (size_t slot = 1; slot < recorded_speed_keys.size(); ++slot)
            if (key == recorded_speed_keys[slot])
                speeds[slot] = option->getFloat();
        if (key == "small_perimeter_speed")
            speeds[6] = option->getFloat();
    }
    speeds[6] = std::max(speeds[6], -1.);
    const double fastest = *std::max_element(speeds.begin(), speeds.end());
    return fastest > 0. ? fastest : 250.;
}

double filament_type_factor(const ModelVolume& volume) {
    const FilamentTable table = filament_table();
    const auto entry = table.find(volume.extruder_id());
    if (entry == table.end())
        return 200.;
    const std::string_view type = entry->second.filament_type;
    // Names must match exactly, case included; other types get 200.
    if (type == "TPU")
        return 1000.;
    if (type == "PC")
        return 40.;
    return type == "ABS" || type == "PA-CF" || type == "PET-CF" ? 100. : 200.;
}

double min_filament_type_factor(const std::vector<const ModelVolume*>& volumes) {
    // Lies above the largest factor, 1000, so it is returned only when the list holds no volume.
    double smallest = 1250.;
    for (const ModelVolume* volume : volumes)
        if (volume != nullptr)
            smallest = std::min(smallest, filament_type_factor(*volume));
    return smallest;
}

} // namespace Plyvex
