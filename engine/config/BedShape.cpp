/*
 * Turns bed settings into polygons on the engine's scaled grid. Option values pass through
 * points_to_scaled first, so the quadrilateral grouping and the polygon difference both work on
 * grid coordinates.
 */
#include "engine/config/BedShape.hpp"

#include "engine/config/ScaledPoints.hpp"
#include "engine/config/static/PrintConfig.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

namespace Plyvex {

Points bed_shape_points(const ConfigBase& config) {
    if (const auto* area = config.option<ConfigOptionPoints>("printable_area"))
        return points_to_scaled(area->values);
    if (const auto* center = config.option<ConfigOptionPoint>("center"))
        return points_to_scaled({center->value});
    return {};
}

Polygons bed_exclusion_quadrilaterals(const Points& corners) {
    Polygons quadrilaterals;
    quadrilaterals.reserve(corners.size() / 4);
    // Written as a sum because `corners.size() - 4` would wrap around for fewer than four points.
    // Ten corners give quadrilaterals starting at 0 and 4, and points 8 and 9 are left over.
    for (size_t i = 0; i + 4 <= corners.size(); i += 4)
        quadrilaterals.emplace_back(Points(corners.begin() + i, corners.begin() + i + 4));
    return quadrilaterals;
}

Polygon bed_minus_excluded_areas(const Polygon& bed, const Polygons& excluded) {
    // Without areas the outline stays exactly as given; the difference would restart it
    // at another corner.
    if (excluded.empty())
        return bed;
    Polygons usable = clip_diff(bed, excluded);
    if (usable.empty())
        return bed;
    return std::move(usable.front());
}

Polygon bed_shape_without_excluded_areas(const PrintConfig& config) {
    return bed_minus_excluded_areas(
        Polygon(points_to_scaled(config.printable_area.values)),
        bed_exclusion_quadrilaterals(points_to_scaled(config.bed_exclude_area.values)));
}

bool byte_flag_at(const ConfigOptionBools& flags, size_t index) {
    if (flags.values.empty())
        return false;
    // Flags are stored as numbers, so anything but 0 counts as set. With values 1, 0 an index of 5
    // reads the first entry and gives true.
    return (index < flags.values.size() ? flags.values[index] : flags.values.front()) != 0;
}

} // namespace Plyvex
