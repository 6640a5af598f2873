#pragma once

namespace Plyvex {

// One coordinate unit in millimetres.
inline constexpr double mm_per_unit = 1e-6;

// Angle tolerance (radians), parallel bound on cross products and the squared
// distance below which a nearest point counts as an exact hit.
inline constexpr double geometry_epsilon = 1e-4;

// geometry_epsilon in units; computed as the division so it keeps the exact
// double (100.00000000000001) the geometry code compares against.
inline constexpr double scaled_geometry_epsilon = geometry_epsilon / mm_per_unit;

} // namespace Plyvex
