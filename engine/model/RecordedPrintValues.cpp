#include "engine/model/RecordedPrintValues.hpp"

#include "engine/config/BedShape.hpp"
#include "engine/config/ScaledPoints.hpp"
#include "engine/config/static/PrintConfig.hpp"

#include <mutex>

namespace Plyvex {

namespace {

// Slices of several host threads may fill and read the tables at once.
std::mutex tables_mutex;
RecordedSpeeds speeds_table;
Points area_table;

} // namespace

RecordedSpeeds recorded_speeds() {
    std::lock_guard<std::mutex> lock(tables_mutex);
    return speeds_table;
}

Points printable_area_polygon() {
    std::lock_guard<std::mutex> lock(tables_mutex);
    return area_table;
}

void record_max_print_speed(const DynamicPrintConfig& config, const PrintConfig& print_config) {
    // Everything that can throw runs before the tables change.
    Polygon usable = bed_minus_excluded_areas(
        Polygon(bed_shape_points(config)),
        bed_exclusion_quadrilaterals(
            points_to_scaled(print_config.bed_exclude_area.values, ScaledRounding::Nearest)));

    std::lock_guard<std::mutex> lock(tables_mutex);
    speeds_table.max_speed = 0.;
    for (size_t slot = 0; slot < recorded_speed_keys.size(); ++slot) {
        // Speeds are plain floats in the option table; anything else is not one of them.
        const auto* speed = config.option<ConfigOptionFloat>(recorded_speed_keys[slot]);
        if (speed == nullptr)
            continue;
        speeds_table.speeds[slot] = speed->value;
        if (speed->value > speeds_table.max_speed)
            speeds_table.max_speed = speed->value;
    }
    area_table = std::move(usable.points);
}

} // namespace Plyvex
