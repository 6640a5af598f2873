#pragma once

// Bed temperatures of the plate type in use. Each plate type has its own list per filament,
// for the first layer and for the rest.

#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/config/static/PrintConfig.hpp"

#include <string>

namespace Plyvex {

// The list of the current bed type. A bed type without lists of its own (the default plate
// or a value past the known ones) takes the Cool Plate's lists, so the bed is never switched
// off by accident; `fell_back` tells the caller to warn.
const ConfigOptionInts& plate_temperatures(const PrintConfig& config, bool first_layer,
                                           bool* fell_back = nullptr);
// The entry of `filament` (entry 0 past the end of the list; 0 for an empty list).
int plate_temperature(const PrintConfig& config, bool first_layer, unsigned filament);
// The name of the current bed type, or its number for an unknown one.
std::string bed_type_name(const PrintConfig& config);

} // namespace Plyvex
