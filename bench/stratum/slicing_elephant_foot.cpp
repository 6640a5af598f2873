// Elephant-foot compensation of a first layer: a 150 mm plate whose wavy
// outline and 24 round holes hold about 5,000 vertices.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/slicing/ElephantFootCompensation.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Plyvex {
namespace {

// Times the first-layer compensation on a synthetic plate and reports how much area it keeps. The
// plate is built once, outside the timed loop, from closed rings in integer units of 1e-6 mm, and
// every iteration compensates that same input. The area of the last result is divided by the input
// area after the loop.
constexpr double mm = 1e6;

Polygon ring(double cx, double cy, double radius, double wave, size_t points, bool clockwise) {
    Polygon out;
    out.points.reserve(points);
    for (size_t i = 0; i < points; ++i) {
        const double a = 2. * std::numbers::pi * double(i) / double(points);
        // The sine makes 40 waves around the ring: with 2,600 points that is 65 points a wave, the
        // radius swinging between 73 and 77 mm.
        const double r = radius + wave * std::sin(40. * a);
        out.points.emplace_back(int32_t(cx + r * std::cos(a)), int32_t(cy + r * std::sin(a)));
    }
    // The angle grows counterclockwise, so reversing gives the opposite winding that holes need.
    if (clockwise)
        std::reverse(out.points.begin(), out.points.end());
    return out;
}

ExPolygon plate() {
    ExPolygon out(ring(0, 0, 75 * mm, 2 * mm, 2600, false));
    for (int i = 0; i < 24; ++i) {
        const double a = 2. * std::numbers::pi * i / 24.;
        // Holes span 46 to 54 mm from the centre, inside the outline's smallest radius.
        out.holes.push_back(
            ring(50 * mm * std::cos(a), 50 * mm * std::sin(a), 4 * mm, 0, 100, true));
    }
    return out;
}

double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_ElephantFootPlate(benchmark::State& state) {
    const ExPolygons layer{plate()};
    const Flow flow(0.42f, 0.2f, 0.38f, 0.4f, false);
    size_t vertices = layer.front().contour.points.size();
    for (const Polygon& hole : layer.front().holes)
        vertices += hole.points.size();
    double area = 0;
    for (auto _ : state) {
        ExPolygons out = compensate_elephant_foot(layer, flow, 0.15);
        area = out.front().net_area();
        benchmark::DoNotOptimize(out);
    }
    state.counters["vertices"] = double(vertices);
    // Below 1 when the plate was compensated rather than given back whole.
    state.counters["area_kept"] = area / layer.front().net_area();
}
BENCHMARK(BM_ElephantFootPlate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

} // namespace
} // namespace Plyvex
