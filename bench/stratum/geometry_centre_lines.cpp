// Centre lines of thin-walled shapes: a square box and a round ring with
// 0.45 mm walls, and a comb of thin ribs on a common spine.

#include "engine/geometry/ExPolygon.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

constexpr int32_t mm = 1'000'000;
constexpr int32_t wall = 450'000;
constexpr double min_width = 0.1 * mm;
constexpr double max_width = 1.0 * mm;

Polygon square(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise) {
    Polygon p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise)
        std::reverse(p.points.begin(), p.points.end());
    return p;
}

Polygon circle(double radius, int vertices, bool clockwise) {
    Polygon p;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * std::numbers::pi * (clockwise ? -i : i) / vertices;
        p.points.emplace_back(int32_t(std::lround(radius * std::cos(a))),
                              int32_t(std::lround(radius * std::sin(a))));
    }
    return p;
}

// Ribs 0.45 mm wide and 5 mm long, 1 mm apart, standing on a 0.45 mm spine.
ExPolygon rib_comb(int ribs) {
    Polygon p;
    p.points.emplace_back(0, 0);
    p.points.emplace_back(ribs * mm, 0);
    p.points.emplace_back(ribs * mm, wall);
    for (int i = ribs - 1; i >= 0; --i) {
        const int32_t x = i * mm;
        p.points.emplace_back(x + wall, wall);
        p.points.emplace_back(x + wall, 5 * mm);
        p.points.emplace_back(x, 5 * mm);
        if (i > 0)
            p.points.emplace_back(x, wall);
    }
    return ExPolygon(std::move(p));
}

void run(benchmark::State& state, const ExPolygon& region) {
    size_t vertices = 0;
    for (auto _ : state) {
        ThickPolylines out;
        region.thick_centerlines(min_width, max_width, out);
        vertices = 0;
        for (const ThickPolyline& t : out)
            vertices += t.points.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["centre_line_vertices"] = double(vertices);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(region.lines().size()));
}

// Side length in millimetres.
void BM_WalledBox(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0)) * mm;
    run(state, ExPolygon(square(0, 0, side, side, false),
                         {square(wall, wall, side - wall, side - wall, true)}));
}
BENCHMARK(BM_WalledBox)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Outline vertices per circle, 20 mm across.
void BM_WalledRing(benchmark::State& state) {
    const int n = int(state.range(0));
    run(state, ExPolygon(circle(10.0 * mm, n, false), {circle(10.0 * mm - wall, n, true)}));
}
BENCHMARK(BM_WalledRing)->Arg(360)->Arg(3600)->Unit(benchmark::kMicrosecond);

// Number of ribs.
void BM_RibComb(benchmark::State& state) {
    run(state, rib_comb(int(state.range(0))));
}
BENCHMARK(BM_RibComb)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Plyvex
