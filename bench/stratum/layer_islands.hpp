#pragma once

// A realistic sliced layer for the operation benchmarks: 20 x 20 islands on
// an 8 mm pitch, each a wavy outline of 256 vertices (radius 3.6 mm, 0.3 mm
// waves, up to 20 um of noise), every second one with a round hole of 1.5 mm.
// Neighbours come as close as about 0.2 mm, so small closings merge some of
// them and openings round off their waves.

#include "engine/geometry/ExPolygon.hpp"
#include "testing/SplitMix.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex::LayerBench {

using testing_support::SplitMix;

inline constexpr int islands_per_side = 20;
inline constexpr int32_t pitch = 8'000'000;

inline Polygon wavy_ring(SplitMix& rng, Point centre, double radius, double wave, int waves,
                         int n) {
    Polygon ring;
    ring.points.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const double a = k * 2 * std::numbers::pi / n;
        const double r = radius + wave * std::sin(waves * a) + double(rng.below(20'000));
        ring.points.emplace_back(centre.x + int32_t(std::lround(r * std::cos(a))),
                                 centre.y + int32_t(std::lround(r * std::sin(a))));
    }
    return ring;
}

inline ExPolygons layer_islands() {
    SplitMix rng(2024);
    ExPolygons layer;
    layer.reserve(islands_per_side * islands_per_side);
    for (int i = 0; i < islands_per_side; ++i) {
        for (int j = 0; j < islands_per_side; ++j) {
            const Point c(i * pitch, j * pitch);
            ExPolygon& island = layer.emplace_back(wavy_ring(rng, c, 3'600'000, 300'000, 7, 256));
            if ((i + j) % 2 == 0) {
                Polygon hole = wavy_ring(rng, c, 1'500'000, 0, 1, 64);
                std::reverse(hole.points.begin(), hole.points.end());
                island.holes.push_back(std::move(hole));
            }
        }
    }
    return layer;
}

// The contours and holes of the layer as one flat list.
inline Polygons layer_polygons(const ExPolygons& layer) {
    Polygons out;
    for (const ExPolygon& island : layer) {
        out.push_back(island.contour);
        out.insert(out.end(), island.holes.begin(), island.holes.end());
    }
    return out;
}

} // namespace Plyvex::LayerBench
