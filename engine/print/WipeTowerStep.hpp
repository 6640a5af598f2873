#pragma once

// How filament types are classed for the temperature check of a
// multi-filament print.

#include <functional>
#include <string>

namespace Plyvex {

// Classes of filament types: 0 high-temperature, 1 low-temperature, 2 both,
// 3 not listed.
using FilamentTempTypeFunction = std::function<int(const std::string& filament_type)>;
// Installs the classifier of the filament information table; until one is
// installed the temperature check throws RuntimeError.
void install_filament_temp_type_function(FilamentTempTypeFunction function);

} // namespace Plyvex
