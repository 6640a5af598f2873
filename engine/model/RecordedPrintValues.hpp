#pragma once

// Process-wide print speeds and usable bed outline, recorded before slicing for per-object
// queries that have no access to the print.

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/geometry/Point.hpp"

#include <array>

namespace Plyvex {

class PrintConfig;

// The options whose values record_max_print_speed records, in slot order.
inline constexpr std::array<const char*, 6> recorded_speed_keys = {
    "inner_wall_speed",  "outer_wall_speed", "sparse_infill_speed", "internal_solid_infill_speed",
    "top_surface_speed", "support_speed"};

struct RecordedSpeeds {
    // The slots of recorded_speed_keys, then "small_perimeter_speed", which nothing
    // records and so stays 0.
    std::array<double, 7> speeds{};
    // The largest speed of the last fill; 0 when it recorded none above 0.
    double max_speed = 0.;

    bool operator==(const RecordedSpeeds&) const = default;
};

// Copies of the tables; all zero and empty before the first fill.
RecordedSpeeds recorded_speeds();
Points printable_area_polygon();

// Records the speeds of `config` (a slot whose option is absent keeps its value from the
// previous fill and does not count toward the maximum) and the usable bed outline: the
// bed_shape_points of `config` minus the quadrilaterals of the print configuration's
// "bed_exclude_area", whose corners are rounded to the nearest unit. Throws
// ConfigurationError, leaving both tables as they were, for a coordinate that does not
// fit the grid.
void record_max_print_speed(const DynamicPrintConfig& config, const PrintConfig& print_config);

} // namespace Plyvex
