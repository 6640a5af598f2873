#include "engine/geometry/CircleFit.hpp"

#include "engine/geometry/Circumcentre.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace Plyvex {

namespace {

constexpr double collinear_tolerance = 0.0001;

// Uniform integer in [0, n): whole 32-bit outputs are concatenated until they
// cover n - 1, and a value in the incomplete top part of that range is drawn
// again, so every result is equally likely.
uint64_t uniform_below(std::mt19937& generator, uint64_t n) {
    for (;;) {
        uint64_t value = 0;
        uint64_t mask = 0;
        while (mask < n - 1) {
            value = (value << 31) << 1 | generator();
            mask = (mask << 31) << 1 | 0xFFFFFFFFu;
        }
        if (value / n < mask / n || mask % n == n - 1)
            return value % n;
    }
}

} // namespace

FittedCircle fit_circle_by_sampling(const Vec2ds& points, unsigned iterations,
                                    double* worst_deviation) {
    FittedCircle best;
    if (points.size() < 3)
        return best;
    std::mt19937 generator(5489u);
    double best_deviation = std::numeric_limits<double>::max();
    std::array<const Vec2d*, 3> chosen{};
    for (unsigned trial = 0; trial < iterations; ++trial) {
        // Selection sampling: keeps the points in list order.
        size_t wanted = chosen.size();
        for (size_t i = 0; i < points.size() && wanted > 0; ++i) {
            const uint64_t left = points.size() - i;
            if (uniform_below(generator, left) < wanted) {
                chosen[chosen.size() - wanted] = &points[i];
                --wanted;
            }
        }
        const Vec2d center =
            circumcentre_of_three(*chosen[0], *chosen[1], *chosen[2], collinear_tolerance);
        double sum = 0;
        for (const Vec2d& p : points)
            sum += (p - center).norm();
        const double radius = sum / double(points.size());
        double deviation = 0;
        for (const Vec2d& p : points)
            deviation = std::max(deviation, std::abs((p - center).norm() - radius));
        if (deviation < best_deviation) {
            best_deviation = deviation;
            best = {center.x(), center.y(), radius};
        }
    }
    if (worst_deviation)
        *worst_deviation = best_deviation;
    return best;
}

} // namespace Plyvex
