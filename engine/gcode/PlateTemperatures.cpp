/*
 * Picks the bed temperature list from the current bed type and the layer, then one filament's
 * entry from that list, with a fallback at each step so that an odd setting still gives a value.
 */
#include "engine/gcode/PlateTemperatures.hpp"

#include "engine/config/options/EnumKeys.hpp"

namespace Plyvex {

const ConfigOptionInts& plate_temperatures(const PrintConfig& config, bool first_layer,
                                           bool* fell_back) {
    const BedType type = config.curr_bed_type.value;
    // Written either way, so the caller needn't preset it. The Cool Plate shares the default case
    // below but counts as known, hence this separate range test.
    if (fell_back)
        *fell_back = type < btCoolPlate || type > btTexturedPEIPlate;
    switch (type) {
    case btEngineeringPlate:
        return first_layer ? config.eng_plate_temp_initial_layer : config.eng_plate_temp;
    case btHighTempPlate:
        return first_layer ? config.hot_plate_temp_initial_layer : config.hot_plate_temp;
    case btTexturedPEIPlate:
        return first_layer ? config.textured_plate_temp_initial_layer : config.textured_plate_temp;
    default:
        return first_layer ? config.cool_plate_temp_initial_layer : config.cool_plate_temp;
    }
}

int plate_temperature(const PrintConfig& config, bool first_layer, unsigned filament) {
    const std::vector<int32_t>& values = plate_temperatures(config, first_layer).values;
    if (values.empty())
        return 0;
    // With values 60 and 65, filament 1 gets 65 and filament 3 gets 60.
    return filament < values.size() ? values[filament] : values.front();
}

std::string bed_type_name(const PrintConfig& config) {
    const int32_t type = config.curr_bed_type.value;
    const EnumNames& names = enum_names_of(BedType{});
    if (type >= 0 && size_t(type) < names.size())
        return names[size_t(type)];
    return std::to_string(type);
}

} // namespace Plyvex
