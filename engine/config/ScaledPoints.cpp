#include "engine/config/ScaledPoints.hpp"

#include "engine/config/Exception.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <cmath>
#include <limits>

namespace Plyvex {

namespace {

int32_t scaled_coordinate(double mm, ScaledRounding rounding) {
    const double units = mm / mm_per_unit;
    const double scaled =
        rounding == ScaledRounding::TowardZero ? std::trunc(units) : std::round(units);
    // NaN fails both comparisons.
    if (!(scaled >= std::numeric_limits<int32_t>::min() &&
          scaled <= std::numeric_limits<int32_t>::max()))
        throw ConfigurationError("points_to_scaled(): Coordinate out of range");
    return static_cast<int32_t>(scaled);
}

} // namespace

Points points_to_scaled(const std::vector<Eigen::Vector2d>& points, ScaledRounding rounding) {
    Points out;
    out.reserve(points.size());
    for (const Eigen::Vector2d& p : points)
        out.emplace_back(scaled_coordinate(p.x(), rounding), scaled_coordinate(p.y(), rounding));
    return out;
}

} // namespace Plyvex
