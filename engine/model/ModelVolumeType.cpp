/*
 * Converts volume types to and from their stored names and checks raw numbers; the name lookups
 * fall back to a normal part, while the number check throws.
 */
#include "engine/model/ModelVolumeType.hpp"

#include "engine/utils/Exception.hpp"

#include <array>
#include <string>

namespace Plyvex {

namespace {
// A name's position is its enum value, so "support_blocker" at index 3 is SUPPORT_BLOCKER.
// Reordering the list would change both conversions.
constexpr std::array<std::string_view, 5> names = {"normal_part", "negative_part", "modifier_part",
                                                   "support_blocker", "support_enforcer"};
} // namespace

std::string_view model_volume_type_name(ModelVolumeType type) {
    const auto value = int32_t(type);
    return value >= 0 && value < int32_t(names.size()) ? names[size_t(value)] : names[0];
}

ModelVolumeType model_volume_type_from_name(std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return ModelVolumeType(i);
    return ModelVolumeType::MODEL_PART;
}

ModelVolumeType checked_model_volume_type(int32_t value, bool allow_invalid) {
    if ((value == -1 && allow_invalid) || (value >= 0 && value < int32_t(names.size())))
        return ModelVolumeType(value);
    throw InvalidArgument("Invalid model volume type " + std::to_string(value));
}

} // namespace Plyvex
