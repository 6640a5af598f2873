#pragma once

// The keys in which a new full configuration differs from what a print holds.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/model/Model.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Plyvex {

// Keys of `current` whose value in `wanted` differs. A retraction key that
// the filament overrides ("filament_" + key, not nil) is compared with the
// overridden value, which then goes into `filament_overrides`. The wipe
// tower's position is compared at the plate index only.
std::vector<std::string> diff_print_config(const PrintConfig& current,
                                           const DynamicPrintConfig& wanted,
                                           DynamicPrintConfig& filament_overrides,
                                           int32_t plate_index);
// Keys of `wanted` that `current` lacks or holds with another value (the
// wipe tower's position at the plate index only).
std::vector<std::string> diff_full_config(const DynamicPrintConfig& current,
                                          const DynamicPrintConfig& wanted, int32_t plate_index);

// Settings that ask for a scarf seam ("seam_slope_type" other than none).
bool config_has_scarf_seam(const DynamicPrintConfig& settings);
// Whether some object, one of its volumes or layer ranges asks for a scarf
// seam; an object without its own seam type uses `wanted`'s.
bool any_object_has_scarf_seam(const ModelObjectPtrs& objects, const DynamicPrintConfig& wanted);

} // namespace Plyvex
