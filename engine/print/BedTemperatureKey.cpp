/*
 * Maps a bed type number to an option name; callers must expect an empty string for an unknown
 * number.
 */
#include "engine/print/BedTemperatureKey.hpp"

namespace Plyvex {

std::string bed_temperature_key(int bed_type) {
    switch (bed_type) {
    case 1:
        return "cool_plate_temp";
    case 2:
        return "eng_plate_temp";
    case 3:
        return "hot_plate_temp";
    case 4:
        return "textured_plate_temp";
    default:
        return {};
    }
}

} // namespace Plyvex
