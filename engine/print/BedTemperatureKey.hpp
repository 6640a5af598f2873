#pragma once

// The option that holds the bed temperature of a plate type.

#include <string>

namespace Plyvex {

// "cool_plate_temp", "eng_plate_temp", "hot_plate_temp" or "textured_plate_temp"
// for bed types 1 to 4; empty for any other.
std::string bed_temperature_key(int bed_type);

} // namespace Plyvex
