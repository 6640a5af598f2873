/*
 * Reduces an object's settings to its highest print speed and its volumes' filaments to their
 * shortest thermal length. Each function fetches its recorded table anew on every call and keeps
 * no state between calls.
 */
#include "engine/model/BrimSizingInputs.hpp"

#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/model/FilamentTable.hpp"
#include "engine/model/ModelObject.hpp"
#include "engine/model/ModelVolume.hpp"
#include "engine/model/RecordedPrintValues.hpp"

#include <algorithm>
#include <string>

namespace Plyvex {

double model_object_max_speed(const ModelObject& object) {
    const DynamicPrintConfig& own = object.config.config;
    const RecordedSpeeds recorded = recorded_speeds();
    auto speed_of = [&](size_t slot, const char* key) {
        const ConfigOption* option = own.get_option(key);
        return option ? option->getFloat() : recorded.speeds[slot];
    };
    double outer_wall = 0;
    double max_speed = 0;
    for (size_t slot = 0; slot < recorded_speed_keys.size(); ++slot) {
        const double speed = speed_of(slot, recorded_speed_keys[slot]);
        // Wrapping the key in a string compares text rather than pointers. The outer wall speed is
        // kept because a percentage below refers to it.
        if (std::string(recorded_speed_keys[slot]) == "outer_wall_speed")
            outer_wall = speed;
        max_speed = std::max(max_speed, speed);
    }
    // The recorded speeds hold one entry more than the keys: the last is the small-perimeter
    // speed.
    double small = recorded.speeds[recorded_speed_keys.size()];
    // With an outer wall speed of 200, a setting of 50 percent gives 100.
    if (const auto* option = own.option<ConfigOptionFloatOrPercent>("small_perimeter_speed"))
        small = option->percent ? outer_wall * option->value / 100. : option->value;
    max_speed = std::max(max_speed, small);
    return max_speed > 0 ? max_speed : 250.;
}

double thermal_reference_length(const std::vector<const ModelVolume*>& volumes) {
    const FilamentTable table = filament_table();
    // This start value is returned only for an empty list. A TPU and a PC volume together give 40.
    double length = 1250.;
    for (const ModelVolume* volume : volumes) {
        double own = 200.;
        if (const auto it = table.find(volume->extruder_id()); it != table.end()) {
            const std::string& type = it->second.filament_type;
            if (type == "TPU")
                own = 1000.;
            else if (type == "PC")
                own = 40.;
            else if (type == "ABS" || type == "PA-CF" || type == "PET-CF")
                own = 100.;
        }
        length = std::min(length, own);
    }
    return length;
}

} // namespace Plyvex
