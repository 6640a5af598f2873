#pragma once

// The region settings a volume prints with: a base (the print's default or
// the parent region's settings) with the settings of the model layered on it.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"

namespace Plyvex {

class ModelVolume;

// The base, then the object's settings (model parts only: a modifier's base
// already carries them), the layer range's settings when given, the volume's
// and its material's. Filaments past `extruder_count` become 1, the infill
// density is kept within 0 and 100, and fuzzy skin too fine to print is off.
PrintRegionConfig region_config_for_volume(const PrintRegionConfig& base,
                                           const DynamicPrintConfig* range_settings,
                                           const ModelVolume& volume, size_t extruder_count);

} // namespace Plyvex
