#pragma once

// Inputs shared by the clipping benchmarks, built the same way for both
// engines.

#include "engine/geometry/clipper/Clipper.hpp"
#include "testing/SplitMix.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex::ClipperBench {

using testing_support::SplitMix;

using Ours = ClipperLib::Paths;

inline ::ClipperLib::Paths to_reference(const Ours& paths) {
    ::ClipperLib::Paths out;
    out.reserve(paths.size());
    for (const ClipperLib::Path& p : paths) {
        ::ClipperLib::Path& q = out.emplace_back();
        q.reserve(p.size());
        for (const Point& pt : p)
            q.emplace_back(pt.x, pt.y);
    }
    return out;
}

// A star-shaped polygon of n vertices: random radii in [r/2, r] at sorted
// random angles.
inline ClipperLib::Path random_star(SplitMix& rng, Point centre, double r, int n) {
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = double(rng.below(1000000)) / 1000000 * 2 * std::numbers::pi;
    std::sort(angles.begin(), angles.end());
    ClipperLib::Path p;
    p.reserve(size_t(n));
    for (double a : angles) {
        const double rr = r * (0.5 + 0.5 * double(rng.below(1000)) / 1000);
        p.push_back({centre.x + int32_t(rr * std::cos(a)), centre.y + int32_t(rr * std::sin(a))});
    }
    return p;
}

// n overlapping polygons (6 to 24 vertices, radius 3 to 8 mm) scattered over
// a square that grows with n, so the overlap density stays the same.
inline Ours random_polygons(size_t n) {
    SplitMix rng(n);
    const auto side = uint32_t(std::sqrt(double(n)) * 10000000);
    Ours out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const Point c(int32_t(rng.below(side)), int32_t(rng.below(side)));
        const double r = 3000000 + rng.below(5000000);
        out.push_back(random_star(rng, c, r, 6 + int(rng.below(19))));
    }
    return out;
}

// A circle of n vertices around the origin.
inline ClipperLib::Path circle(double radius, int n) {
    ClipperLib::Path p;
    p.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const double a = k * 2 * std::numbers::pi / n;
        p.push_back({int32_t(std::lround(radius * std::cos(a))),
                     int32_t(std::lround(radius * std::sin(a)))});
    }
    return p;
}

// A gear of 5000 teeth (20000 vertices) around the origin, radius 100 mm.
inline ClipperLib::Path gear() {
    const int teeth = 5000;
    ClipperLib::Path p;
    p.reserve(teeth * 4);
    for (int t = 0; t < teeth; ++t) {
        for (int k = 0; k < 4; ++k) {
            const double a = (t + k / 4.0) * 2 * std::numbers::pi / teeth;
            const double r = (k == 1 || k == 2) ? 100000000 : 99000000;
            p.push_back(
                {int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a)))});
        }
    }
    return p;
}

// 1000 twelve-sided holes of radius 1 mm on a grid inside the gear.
inline Ours gear_holes() {
    Ours holes;
    SplitMix rng(1000);
    for (int i = 0; i < 32 && holes.size() < 1000; ++i) {
        for (int j = 0; j < 32 && holes.size() < 1000; ++j) {
            const Point c((i - 16) * 4000000 + 1000000, (j - 16) * 4000000 + 1000000);
            ClipperLib::Path h;
            for (int k = 0; k < 12; ++k) {
                const double a = k * 2 * std::numbers::pi / 12;
                h.push_back(
                    {c.x + int32_t(1000000 * std::cos(a)), c.y + int32_t(1000000 * std::sin(a))});
            }
            holes.push_back(h);
        }
    }
    return holes;
}

// 50 islands of 500 vertices: wavy outlines of radius about 5 mm on a grid,
// with up to 20 um of noise per vertex (a sliced contour, not a zigzag).
inline Ours islands() {
    SplitMix rng(50);
    Ours out;
    for (int i = 0; i < 50; ++i) {
        const Point c((i % 10) * 12000000, (i / 10) * 12000000);
        ClipperLib::Path p;
        for (int k = 0; k < 500; ++k) {
            const double a = k * 2 * std::numbers::pi / 500;
            const double r = 5000000 + 300000 * std::sin(7 * a) + double(rng.below(20000));
            p.push_back({c.x + int32_t(r * std::cos(a)), c.y + int32_t(r * std::sin(a))});
        }
        out.push_back(p);
    }
    return out;
}

} // namespace Plyvex::ClipperBench
