#include "engine/config/BedShape.hpp"

#include "engine/config/ScaledPoints.hpp"

namespace Plyvex {

Points bed_shape_points(const ConfigBase& config) {
    if (const auto* area = config.option<ConfigOptionPoints>("printable_area"))
        return points_to_scaled(area->values);
    if (const auto* center = config.option<ConfigOptionPoint>("center"))
        return points_to_scaled({center->value});
    return {};
}

bool byte_flag_at(const ConfigOptionBools& flags, size_t index) {
    if (flags.values.empty())
        return false;
    return (index < flags.values.size() ? flags.values[index] : flags.values.front()) != 0;
}

} // namespace Plyvex
