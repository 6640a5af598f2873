#pragma once

// Identity of region settings: regions with equal settings are shared, so
// their settings are hashed, compared and ordered option by option in the
// order the options are declared; and the settings of a volume or a layer
// range are folded into a region's settings.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"

#include <cstdint>

namespace Plyvex {

// Stable across runs and builds: the options' own hashes combined in order.
uint64_t region_config_hash(const PrintRegionConfig& config);
// A NaN on either side makes two values unequal and unordered.
bool region_config_equal(const PrintRegionConfig& a, const PrintRegionConfig& b);
// Lexicographic over the options; a percentage orders after a plain value.
bool region_config_less(const PrintRegionConfig& a, const PrintRegionConfig& b);

// Copies the settings into `config` where it has their keys. "extruder"
// (when not 0) selects the filament of walls, sparse and solid infill; an
// explicit filament above 0 wins over it, 0 or less keeps what is set.
void apply_to_region_config(PrintRegionConfig& config, const DynamicPrintConfig& settings);

} // namespace Plyvex
