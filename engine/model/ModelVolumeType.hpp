#pragma once

#include <cstdint>
#include <string_view>

namespace Plyvex {

enum class ModelVolumeType : int32_t {
    INVALID = -1,
    // Printed solid: the only type boxes, hulls and drop to bed count.
    MODEL_PART = 0,
    NEGATIVE_VOLUME = 1,
    PARAMETER_MODIFIER = 2,
    SUPPORT_BLOCKER = 3,
    SUPPORT_ENFORCER = 4,
};

// "normal_part", "negative_part", "modifier_part", "support_blocker",
// "support_enforcer"; "normal_part" for any other value.
std::string_view model_volume_type_name(ModelVolumeType type);
// Any other name reads as a model part.
ModelVolumeType model_volume_type_from_name(std::string_view name);
// Throws InvalidArgument for a value outside the types, -1 (INVALID) included
// unless `allow_invalid`.
ModelVolumeType checked_model_volume_type(int32_t value, bool allow_invalid);

} // namespace Plyvex
