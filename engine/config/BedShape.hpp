#pragma once

// Read-only lookups over print configurations: the bed outline on the engine's grid, the
// usable bed with its excluded areas cut away, and per-filament flags with their fallback
// to the first filament.

#include "engine/config/ConfigBase.hpp"
#include "engine/config/options/ConfigOptionVectors.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstddef>

namespace Plyvex {

class PrintConfig;

// `printable_area` scaled, else the single point `center`, else nothing. Throws
// ConfigurationError for a coordinate that does not fit the grid.
Points bed_shape_points(const ConfigBase& config);

// Excluded bed areas from their corner list: points grouped four by four in order; a
// trailing group of fewer than four points is dropped.
Polygons bed_exclusion_quadrilaterals(const Points& corners);

// The first piece of `bed` minus `excluded`; `bed` unchanged when there are no areas or
// nothing of it is left (a bed that the areas cover, or an outline of fewer than three
// points).
Polygon bed_minus_excluded_areas(const Polygon& bed, const Polygons& excluded);

// The `printable_area` outline minus the `bed_exclude_area` quadrilaterals: the first
// piece of the difference, or the outline unchanged when nothing of it is left. Throws
// ConfigurationError for a coordinate that does not fit the grid.
Polygon bed_shape_without_excluded_areas(const PrintConfig& config);

// The flag of item `index`, the first item's for an index past the end, false for an
// empty list.
bool byte_flag_at(const ConfigOptionBools& flags, size_t index);

} // namespace Plyvex
