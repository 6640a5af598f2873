#pragma once

// How far the settings that place or grow things in the bed's plane may reach, mm. The
// engine's plane coordinates span about ±1073 mm (2^30 units of 1e-6 mm); each of these
// values alone lies well within that, so that a value beyond it is refused naming its
// setting instead of failing deep in the geometry with a bare coordinate error.

#include <cstdint>

namespace Plyvex {

// Bed outlines, positions on the bed and nozzle offsets: from -1000 to 1000 mm.
inline constexpr int32_t farthest_bed_coordinate_setting = 1000;
// Growths and shrinks around an outline (compensations, expansions, brims): up to 100 mm.
inline constexpr int32_t widest_offset_setting = 100;

} // namespace Plyvex
