// The gyroid fill lattice: its threshold for a ratio, its period and its field.
#include "voxkit/GyroidFill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace voxkit {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// sin x cos y + sin y cos z + sin z cos x, at angles (one period is 2 pi).
double gyroid(double x, double y, double z) {
    return std::sin(x) * std::cos(y) + std::sin(y) * std::cos(z) + std::sin(z) * std::cos(x);
}

// The gyroid's value below which the given share of space lies: the share's
// quantile of the values at the centres of a 48^3 grid over one period,
// close to the exact share for a function this smooth.
double gyroid_threshold(double share) {
    constexpr int n = 48;
    std::vector<double> values;
    values.reserve(std::size_t(n) * n * n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                values.push_back(
                    gyroid(two_pi * (i + 0.5) / n, two_pi * (j + 0.5) / n, two_pi * (k + 0.5) / n));
    const auto at = std::min(values.size() - 1, std::size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// The narrowest width of the gyroid's members, over the period, when they
// take `share` of space: 0.70 share^0.7, measured as the bottleneck of the
// members' inscribed balls (0.086 at 5 %, 0.15 at 10 %, 0.24 at 20 %, 0.31
// at 30 %, 0.43 at 50 %), a little under every one of them. The open space
// at a share is the members at one less the share: the gyroid is odd.
double gyroid_neck(double share) {
    return 0.70 * std::pow(share, 0.7);
}

bool finite_positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

} // namespace

GyroidFill::GyroidFill(double ratio, double periodAcross, double periodUp)
    : m_ratio(ratio), m_periodAcross(periodAcross), m_periodUp(periodUp),
      m_threshold(ratio >= 1.0 ? 0.0 : gyroid_threshold(ratio)) {}

std::optional<GyroidFill> GyroidFill::fromParameter(const HollowingParameter& parameter,
                                                    double voxel) {
    const double ratio = parameter.fillRatio;
    const double across = double(parameter.fillScale) * parameter.fillSpacingXY;
    const double up = double(parameter.fillScale) * parameter.fillSpacingZ;
    const double member = parameter.fillThickness;
    if (!std::isfinite(ratio) || ratio <= 0.0 || ratio > 1.0 || parameter.fillType != 0 ||
        !finite_positive(parameter.fillScale) || !finite_positive(across) || !finite_positive(up) ||
        !std::isfinite(member) || member < 0.0 || !finite_positive(voxel))
        return std::nullopt;
    if (ratio >= 1.0)
        return GyroidFill(ratio, across, up);
    // Features narrower than about three voxels come out of the mesher
    // broken or not at all.
    const double resolved = 3.0 * voxel;
    const double shortest = std::max(
        {std::max(member, resolved) / gyroid_neck(ratio), resolved / gyroid_neck(1.0 - ratio)});
    const double grow = std::max(1.0, shortest / std::min(across, up));
    return GyroidFill(ratio, across * grow, up * grow);
}

float GyroidFill::level(double x, double y, double z) const {
    const double kAcross = two_pi / m_periodAcross;
    const double kUp = two_pi / m_periodUp;
    const double value = gyroid(x * kAcross, y * kAcross, z * kUp);
    // Across the gyroid's surface its value changes 0.45 to 1.75 per radian
    // (the least at the lowest ratios).
    return float((m_threshold - value) / std::max(kAcross, kUp));
}

} // namespace voxkit
