#pragma once

// Read-only lookups over print configurations: the bed outline on the engine's grid and
// per-filament flags with their fallback to the first filament.

#include "engine/config/ConfigBase.hpp"
#include "engine/config/ConfigOptionVectors.hpp"
#include "engine/geometry/Point.hpp"

#include <cstddef>

namespace Plyvex {

// `printable_area` scaled, else the single point `center`, else nothing. Throws
// ConfigurationError for a coordinate that does not fit the grid.
Points bed_shape_points(const ConfigBase& config);

// The flag of item `index`, the first item's for an index past the end, false for an
// empty list.
bool byte_flag_at(const ConfigOptionBools& flags, size_t index);

} // namespace Plyvex
