#pragma once

#include "engine/geometry/Point.hpp"

#include <Eigen/Core>

#include <vector>

namespace Plyvex {

// How a millimetre coordinate lands on the grid.
enum class ScaledRounding { TowardZero, Nearest };

// Millimetre points (the items of a ConfigOptionPoints) on the engine's grid, each
// coordinate truncated toward zero or rounded to the nearest unit (halves away from zero).
// Throws ConfigurationError for a coordinate that is not finite or does not fit the grid.
Points points_to_scaled(const std::vector<Eigen::Vector2d>& points,
                        ScaledRounding rounding = ScaledRounding::TowardZero);

} // namespace Plyvex
